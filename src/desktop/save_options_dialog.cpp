#include "desktop/save_options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "desktop/window.h"
#include "platform/avifile/compressed_stream.h"
#include "platform/vcm/compressors.h"

namespace desktop {

using platform::AVICOMPRESSOPTIONS;

// Built by the first call, on whichever thread makes it. Initialising a function static is
// thread-safe, so a second caller blocks until the catalogue is complete and never sees half a
// list.
const engine::TCompressors& CompressorCatalogue() {
  static const engine::TCompressors catalogue;
  return catalogue;
}

void PrepareCompressorCatalogue() {
  static std::atomic<bool> started = false;
  // The exchange lets one caller through, so repeated installs queue a single task.
  if (started.exchange(true)) return;
  QThreadPool::globalInstance()->start([] { CompressorCatalogue(); });
}

// Falls back in steps: the stream's own name unless blank, then its kind, then its four-character
// code. A null stream, or one whose Info fails, gets an empty title.
QString StreamPageTitle(platform::PAVISTREAM stream) {
  platform::AVISTREAMINFO info;
  if (!stream || stream->Info(info) != platform::AVIERR_OK) return QString();
  // The name may fill its array with no terminating zero, so the length is bounded by the array's
  // size.
  const QString name = QString::fromUtf8(info.szName, qstrnlen(info.szName, sizeof info.szName));
  if (!name.trimmed().isEmpty()) return name;
  if (info.fccType == platform::streamtypeVIDEO) return QStringLiteral("Video");
  if (info.fccType == platform::streamtypeAUDIO) return QStringLiteral("Audio");
  return QString::fromStdString(platform::FourCCText(info.fccType));
}

namespace {

constexpr uint32_t kDefaultQuality = 7500;
constexpr int kDefaultKeyFrameEvery = 15;
constexpr int kDefaultKilobytes = 300;
constexpr int kBytesPerKilobyte = 1024;

QSpinBox* MakeSpin(const char* objectName, int low, int high, int value, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(objectName));
  spin->setRange(low, high);
  spin->setValue(std::clamp(value, low, high));
  return spin;
}

// A check box that switches its spin box on and off.
QCheckBox* MakeSwitch(const char* objectName, const QString& caption, bool on, QSpinBox* spin,
                      QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(objectName));
  box->setChecked(on);
  // Set by hand because toggled fires only on a later change, not for the state the box starts in.
  spin->setEnabled(on);
  QObject::connect(box, &QCheckBox::toggled, spin, &QSpinBox::setEnabled);
  return box;
}

// Caps before the cast, since a larger value would turn negative and land at the low end of a spin
// box. 0xFFFFFFFF gives 2147483647, which a 1 to 99999 spin box then shows as 99999.
int AsInt(uint32_t value) {
  return static_cast<int>(std::min<uint32_t>(value, 0x7FFFFFFF));
}

// Touches only the given bit, so flags that a page has no control for survive a Store.
void SetFlag(uint32_t& flags, uint32_t flag, bool on) {
  flags = on ? flags | flag : flags & ~flag;
}

}  // namespace

// ---- TVideoOptionsPage -------------------------------------------------------------------------

TVideoOptionsPage::TVideoOptionsPage(uint32_t flags, const AVICOMPRESSOPTIONS& options,
                                     QWidget* parent)
    : QWidget(parent), flags_(flags) {
  auto* grid = new QGridLayout(this);

  compressor_ = new QComboBox(this);
  compressor_->setObjectName(QStringLiteral("CompressorCombo"));
  compressor_->addItem(QString::fromLatin1(kFullFrames),
                       QVariant::fromValue(platform::kUncompressedHandler));
  const engine::TCompressors& catalogue = CompressorCatalogue();
  // Both sides are upper-cased, so a handler stored as "cvid" finds "CVID". A zero handler, or one
  // not in the catalogue, leaves row 0, full frames, selected.
  const platform::FOURCC wanted = platform::UpperFourCC(options.fccHandler);
  int selected = 0;
  for (int k = 0; k < catalogue.Count; ++k) {
    std::string description, code;
    catalogue.Description(k, description);
    catalogue.Code(k, code);
    const platform::FOURCC fourcc = platform::mmioStringToFOURCC(code);
    // The code travels as the row's data and Store reads it from there, so rows after the first
    // may come in any order. Row 0 must stay full frames, because CompressorChosen tests the
    // index.
    compressor_->addItem(QString::fromStdString(description), QVariant::fromValue(fourcc));
    compressor_->setItemData(compressor_->count() - 1, QString::fromStdString(code),
                             Qt::ToolTipRole);
    if (wanted != 0 && platform::UpperFourCC(fourcc) == wanted) selected = compressor_->count() - 1;
  }
  compressor_->setCurrentIndex(selected);
  auto* compressorLabel = new QLabel(QStringLiteral("&Compressor:"), this);
  compressorLabel->setBuddy(compressor_);
  grid->addWidget(compressorLabel, 0, 0);
  grid->addWidget(compressor_, 0, 1, 1, 3);

  quality_ = new QSlider(Qt::Horizontal, this);
  quality_->setObjectName(QStringLiteral("QualitySlider"));
  quality_->setRange(0, 10000);
  quality_->setSingleStep(100);
  quality_->setPageStep(1000);
  quality_->setTickPosition(QSlider::TicksBelow);
  quality_->setTickInterval(1000);
  // A quality past 10000 is the codec's own default.
  quality_->setValue(AsInt(options.dwQuality <= 10000 ? options.dwQuality : kDefaultQuality));
  qualityNumber_ = new QLabel(QString::number(quality_->value()), this);
  qualityNumber_->setObjectName(QStringLiteral("QualityNumber"));
  qualityNumber_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Room for six digits, one more than the largest value needs, so the slider keeps its width as
  // the number changes.
  qualityNumber_->setMinimumWidth(qualityNumber_->fontMetrics().horizontalAdvance("100000"));
  connect(quality_, &QSlider::valueChanged, qualityNumber_,
          [this](int value) { qualityNumber_->setNum(value); });
  qualityLabel_ = new QLabel(QStringLiteral("Compression &Quality:"), this);
  qualityLabel_->setBuddy(quality_);
  grid->addWidget(qualityLabel_, 1, 0);
  grid->addWidget(quality_, 1, 1, 1, 2);
  grid->addWidget(qualityNumber_, 1, 3);

  const bool everyOn = options.dwFlags & platform::AVICOMPRESSF_KEYFRAMES;
  keyFrameEvery_ = MakeSpin(
      "KeyFrameSpin", 1, 99999,
      options.dwKeyFrameEvery ? AsInt(options.dwKeyFrameEvery) : kDefaultKeyFrameEvery, this);
  keyFrames_ = MakeSwitch("KeyFrameCheck", QStringLiteral("&Key Frame Every"), everyOn,
                          keyFrameEvery_, this);
  auto* framesLabel = new QLabel(QStringLiteral("frames"), this);
  grid->addWidget(keyFrames_, 2, 0);
  grid->addWidget(keyFrameEvery_, 2, 1);
  grid->addWidget(framesLabel, 2, 2, 1, 2);
  // Rows the caller did not ask for are hidden but still created, because CompressorChosen uses
  // their controls regardless of the flags.
  const bool chooseKeyFrames = flags & platform::ICMF_CHOOSE_KEYFRAME;
  for (QWidget* w : {static_cast<QWidget*>(keyFrames_), static_cast<QWidget*>(keyFrameEvery_),
                     static_cast<QWidget*>(framesLabel)})
    w->setVisible(chooseKeyFrames);

  const bool rateOn = options.dwFlags & platform::AVICOMPRESSF_DATARATE;
  // Rounds to the nearest kilobyte: 150000 bytes becomes (150000 + 512) / 1024 = 146. Store writes
  // back 146 * 1024 = 149504, so a rate that is no multiple of 1024 changes even if the user
  // leaves it alone. Zero counts as unset and shows the default.
  const int kilobytes =
      options.dwBytesPerSecond
          ? AsInt((options.dwBytesPerSecond + kBytesPerKilobyte / 2) / kBytesPerKilobyte)
          : kDefaultKilobytes;
  // The upper limit is 2097151, whose product with 1024 is 2147482624, so the multiplication in
  // Store cannot overflow.
  kilobytes_ = MakeSpin("DataRateSpin", 1, 0x7FFFFFFF / kBytesPerKilobyte, kilobytes, this);
  dataRate_ = MakeSwitch("DataRateCheck", QStringLiteral("&Data Rate"), rateOn, kilobytes_, this);
  auto* rateLabel = new QLabel(QStringLiteral("KB/sec"), this);
  grid->addWidget(dataRate_, 3, 0);
  grid->addWidget(kilobytes_, 3, 1);
  grid->addWidget(rateLabel, 3, 2, 1, 2);
  const bool chooseRate = flags & platform::ICMF_CHOOSE_DATARATE;
  for (QWidget* w : {static_cast<QWidget*>(dataRate_), static_cast<QWidget*>(kilobytes_),
                     static_cast<QWidget*>(rateLabel)})
    w->setVisible(chooseRate);

  grid->setColumnStretch(2, 1);
  grid->setRowStretch(4, 1);
  connect(compressor_, &QComboBox::currentIndexChanged, this,
          [this](int index) { CompressorChosen(index); });
  // The selection was made before the signal was connected, so the first update is called
  // directly. It must come after all the controls exist, as it uses them.
  CompressorChosen(compressor_->currentIndex());
}

// Full frames have no quality, key frames or data rate to set; some compressors have no
// quality either.
void TVideoOptionsPage::CompressorChosen(int index) {
  const bool compressing = index > 0;
  const bool quality = compressing && CompressorCatalogue().HasQuality(index - 1);
  qualityLabel_->setEnabled(quality);
  quality_->setEnabled(quality);
  qualityNumber_->setEnabled(quality);
  keyFrames_->setEnabled(compressing);
  keyFrameEvery_->setEnabled(compressing && keyFrames_->isChecked());
  dataRate_->setEnabled(compressing);
  kilobytes_->setEnabled(compressing && dataRate_->isChecked());
}

// Overwrites the type, handler and quality in any case, but the key frame and data rate fields
// only when their rows were offered. Values the user could not see stay as the caller passed them.
void TVideoOptionsPage::Store(AVICOMPRESSOPTIONS& options) const {
  options.fccType = platform::streamtypeVIDEO;
  options.fccHandler = compressor_->currentData().value<platform::FOURCC>();
  options.dwQuality = static_cast<uint32_t>(quality_->value());
  if (flags_ & platform::ICMF_CHOOSE_KEYFRAME) {
    SetFlag(options.dwFlags, platform::AVICOMPRESSF_KEYFRAMES, keyFrames_->isChecked());
    // Stored even when the box is unticked, so the number is still there when the dialog opens
    // again with the same structure; the flag says whether it counts.
    options.dwKeyFrameEvery = static_cast<uint32_t>(keyFrameEvery_->value());
  }
  if (flags_ & platform::ICMF_CHOOSE_DATARATE) {
    SetFlag(options.dwFlags, platform::AVICOMPRESSF_DATARATE, dataRate_->isChecked());
    options.dwBytesPerSecond = static_cast<uint32_t>(kilobytes_->value()) * kBytesPerKilobyte;
  }
  options.dwFlags |= platform::AVICOMPRESSF_VALID;
}

// ---- TAudioOptionsPage -------------------------------------------------------------------------

TAudioOptionsPage::TAudioOptionsPage(const AVICOMPRESSOPTIONS& options, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout;
  // An interval of zero counts as unset and shows as 1, the lowest the spin box takes.
  frames_ = MakeSpin("InterleaveSpin", 1, 99999,
                     options.dwInterleaveEvery ? AsInt(options.dwInterleaveEvery) : 1, this);
  interleave_ = MakeSwitch("InterleaveCheck", QStringLiteral("&Interleave every"),
                           options.dwFlags & platform::AVICOMPRESSF_INTERLEAVE, frames_, this);
  row->addWidget(interleave_);
  row->addWidget(frames_);
  row->addWidget(new QLabel(QStringLiteral("frames"), this));
  row->addStretch(1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addStretch(1);
}

void TAudioOptionsPage::Store(AVICOMPRESSOPTIONS& options) const {
  options.fccType = platform::streamtypeAUDIO;
  SetFlag(options.dwFlags, platform::AVICOMPRESSF_INTERLEAVE, interleave_->isChecked());
  options.dwInterleaveEvery = static_cast<uint32_t>(frames_->value());
  options.dwFlags |= platform::AVICOMPRESSF_VALID;
}

// ---- TSaveOptionsWnd ---------------------------------------------------------------------------

TSaveOptionsWnd::TSaveOptionsWnd(QWidget* parent, uint32_t flags, int32_t count,
                                 platform::PAVISTREAM* streams,
                                 const AVICOMPRESSOPTIONS* const* options)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Compression Options"));
  setModal(true);
  for (int32_t i = 0; i < count; ++i) {
    platform::AVISTREAMINFO info;
    // The null test comes first, and info is read only after Info has succeeded, since it is
    // otherwise unfilled.
    const bool known = streams[i] && streams[i]->Info(info) == platform::AVIERR_OK;
    QWidget* page = nullptr;
    if (known && info.fccType == platform::streamtypeVIDEO) {
      // Pages start without a parent; the layout or tab widget they are added to below takes
      // ownership.
      page = new TVideoOptionsPage(flags, *options[i]);
    } else if (known && info.fccType == platform::streamtypeAUDIO) {
      page = new TAudioOptionsPage(*options[i]);
    } else {
      // A stream of another kind still gets a page, which keeps the page numbers in step with the
      // streams and options.
      page = new QLabel(QStringLiteral("No options for this stream."));
      static_cast<QLabel*>(page)->setAlignment(Qt::AlignCenter);
    }
    page->setObjectName(QStringLiteral("StreamPage%1").arg(i));
    pages_.push_back(page);
  }

  auto* column = new QVBoxLayout(this);
  // A lone stream is shown without a tab bar, so its title does not appear.
  if (pages_.size() == 1) {
    column->addWidget(pages_.front());
  } else {
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("StreamTabs"));
    for (int32_t i = 0; i < count; ++i)
      tabs->addTab(pages_[static_cast<size_t>(i)], StreamPageTitle(streams[i]));
    column->addWidget(tabs);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("Buttons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
}

void TSaveOptionsWnd::Store(AVICOMPRESSOPTIONS** options) const {
  // The cast picks out the pages that have settings. A plain label matches neither type, so its
  // stream's structure is left as it was.
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (auto* video = dynamic_cast<TVideoOptionsPage*>(pages_[i])) video->Store(*options[i]);
    if (auto* audio = dynamic_cast<TAudioOptionsPage*>(pages_[i])) audio->Store(*options[i]);
  }
}

// ---- TQtSaveOptionsDialog ----------------------------------------------------------------------

bool TQtSaveOptionsDialog::Choose(platform::Window* owner, uint32_t flags, int32_t count,
                                  platform::PAVISTREAM* streams, AVICOMPRESSOPTIONS** options) {
  // Checked before the dialog is built, because its constructor dereferences the options of video
  // and audio streams. A null stream is allowed and gets the label page.
  if (count <= 0 || !streams || !options) return false;
  for (int32_t i = 0; i < count; ++i)
    if (!options[i]) return false;
  // The first of these that exists becomes the parent: the caller's window, the owner set at
  // installation, then the active window.
  QWidget* parent = WidgetOf(owner);
  if (!parent) parent = owner_;
  if (!parent) parent = QApplication::activeWindow();
  TSaveOptionsWnd dialog(parent, flags, count, streams, options);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.Store(options);
  return true;
}

void InstallQtSaveOptionsDialog(QWidget* owner) {
  // Static, so the address given to the seam stays valid after this function returns. Installing
  // again reuses the object and only changes its owner.
  static TQtSaveOptionsDialog dialog;
  dialog.SetOwner(owner);
  platform::Seam<platform::SaveOptionsDialog>::Install(&dialog);
  PrepareCompressorCatalogue();
}

}  // namespace desktop
