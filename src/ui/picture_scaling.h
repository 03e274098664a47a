// Smooth scaling down of large pictures for the screen.
#pragma once

#include <QImage>
#include <QSize>

namespace ui {

// source at size, area-averaged: a box filter by half the whole factor first (one pass over the
// source), then Qt's smooth scaling for what is left. Empty for an empty source or size.
QImage ScaleDownSmooth(const QImage& source, QSize size);

}  // namespace ui
