// The compression options dialog on Qt: one page per stream, filling each stream's options
// record when the user confirms.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "engine/compressors.h"
#include "platform/avifile/save_options.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace desktop {

// The compressors the dialog lists. Probing the codecs takes a while, so it is done once per
// program run: here on first use, or earlier on a worker through PrepareCompressorCatalogue.
const engine::TCompressors& CompressorCatalogue();
// Starts the probe on Qt's global thread pool, which the application waits for on exit, so the
// first dialog opens without the wait. Calling it again does nothing.
void PrepareCompressorCatalogue();

// The first entry of the compressor list, which leaves the video as it is.
inline const char* const kFullFrames = "Full Frames (Uncompressed)";

// The title of a stream's page: its name, else its kind ("Video", "Audio", or the type code).
QString StreamPageTitle(platform::PAVISTREAM stream);

// The video part of a page: compressor, quality, key frames and data rate.
class TVideoOptionsPage : public QWidget {
 public:
  TVideoOptionsPage(uint32_t flags, const platform::AVICOMPRESSOPTIONS& options,
                    QWidget* parent = nullptr);
  // Writes the choice into options; key frames and data rate only when the page offered them.
  void Store(platform::AVICOMPRESSOPTIONS& options) const;

 private:
  void CompressorChosen(int index);

  uint32_t flags_;
  QComboBox* compressor_;
  QLabel* qualityLabel_;
  QSlider* quality_;
  QLabel* qualityNumber_;
  QCheckBox* keyFrames_;
  QSpinBox* keyFrameEvery_;
  QCheckBox* dataRate_;
  QSpinBox* kilobytes_;
};

// The audio part of a page: how often the audio is interleaved with the video.
class TAudioOptionsPage : public QWidget {
 public:
  explicit TAudioOptionsPage(const platform::AVICOMPRESSOPTIONS& options,
                             QWidget* parent = nullptr);
  void Store(platform::AVICOMPRESSOPTIONS& options) const;

 private:
  QCheckBox* interleave_;
  QSpinBox* frames_;
};

// The dialog itself; a page per stream, in a tab of its own when there are several.
class TSaveOptionsWnd : public QDialog {
  Q_OBJECT

 public:
  TSaveOptionsWnd(QWidget* parent, uint32_t flags, int32_t count, platform::PAVISTREAM* streams,
                  const platform::AVICOMPRESSOPTIONS* const* options);
  // Writes every page's choice into its record.
  void Store(platform::AVICOMPRESSOPTIONS** options) const;

 private:
  std::vector<QWidget*> pages_;  // a TVideoOptionsPage, a TAudioOptionsPage or a plain note
};

// The seam's Qt answer: a modal TSaveOptionsWnd over the owner. Cancel (Esc, the close box)
// leaves the records as they were and returns false.
class TQtSaveOptionsDialog : public platform::SaveOptionsDialog {
 public:
  // The dialog belongs to the owner passed to Choose, else to this one, else to the active
  // window.
  explicit TQtSaveOptionsDialog(QWidget* fallbackOwner = nullptr) : owner_(fallbackOwner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }
  bool Choose(platform::Window* owner, uint32_t flags, int32_t count, platform::PAVISTREAM* streams,
              platform::AVICOMPRESSOPTIONS** options) override;

 private:
  QPointer<QWidget> owner_;
};

// For window mode: installs one TQtSaveOptionsDialog for the program's life, owned by owner,
// and starts the catalogue probe.
void InstallQtSaveOptionsDialog(QWidget* owner);

}  // namespace desktop
