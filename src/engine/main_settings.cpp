#include "engine/main_settings.h"

#include <algorithm>
#include <variant>

#include "image/dib_object.h"
#include "platform/base/text.h"
#include "platform/profile/profile.h"
#include "platform/services/services.h"

namespace engine {

namespace {

using TField =
    std::variant<bool TMainSettings::*, int32_t TMainSettings::*, std::string TMainSettings::*>;

// The type of the member pointer decides how the value is read and written, so a new bool, int32_t
// or string setting needs just its field and one table line.
struct TKey {
  const char* section;
  const char* name;
  TField field;
};

using S = TMainSettings;

// In the order they are written. "LastFileName", the JPEG sections and the keys after them
// follow these.
const TKey kLeadingKeys[] = {
    {"AVIListWnd", "Left", &S::Left},
    {"AVIListWnd", "Top", &S::Top},
    {"AVIListWnd", "Width", &S::Width},
    {"AVIListWnd", "Height", &S::Height},
    {"Application", "ShowHints", &S::ShowHints},
    {"Application", "ShowFiles", &S::ShowFiles},
    {"Application", "ShowFrames", &S::ShowFrames},
    {"Application", "ShowColorDisplay", &S::ShowColorDisplay},
    {"Application", "ShowAVIOptions", &S::ShowAVIOptions},
    {"Application", "Spawn", &S::Spawn},
    {"Application", "Warnings", &S::Warnings},
    {"Application", "Sounds", &S::Sounds},
    {"Application", "FPS", &S::FPS},
    {"Views", "FramesLeft", &S::FramesLeft},
    {"AVI", "WriteColorPalettes", &S::WriteColorPalettes},
    {"AVI", "Compress", &S::Compress},
    {"AVI", "KeyFrames", &S::KeyFrames},
    {"AVI", "InsertAudioFile", &S::InsertAudioFile},
    {"AVI", "AskForAudioFile", &S::AskForAudioFile},
    {"AVI", "AudioFileName", &S::AudioFileName},
    {"AVI", "AutoSaveAVIFile", &S::AutoSaveAVIFile},
    {"AVI", "AutoSaveAVIName", &S::AutoSaveAVIName},
    {"AVI", "AutoInsertAudioFile", &S::AutoInsertAudioFile},
};

const TKey kTrailingKeys[] = {
    {"Application", "TempFileExt", &S::TempFileExt},
    {"Application", "FitLargeImages", &S::FitLargeImages},
    {"Application", "ShowFullPaths", &S::ShowFullPaths},
};

constexpr const char* kSaveDialogSection = "SaveDialog";
constexpr const char* kLastFileNameKey = "LastFileName";

// The field's current value is the fallback, so a fresh record gives the defaults.
void ReadKey(const platform::Profile& profile, const TKey& key, TMainSettings& settings) {
  std::visit(
      [&](auto member) {
        auto& value = settings.*member;
        using T = std::decay_t<decltype(value)>;
        // T is the plain type: value is a reference, and comparing bool& with bool would fail. The
        // branches not chosen are discarded for that type, so each profile call is compiled with a
        // matching value only.
        if constexpr (std::is_same_v<T, bool>)
          value = profile.ReadBool(key.section, key.name, value);
        else if constexpr (std::is_same_v<T, int32_t>)
          value = profile.ReadInteger(key.section, key.name, value);
        else
          value = profile.ReadString(key.section, key.name, value);
      },
      key.field);
}

bool WriteKey(platform::Profile& profile, const TKey& key, const TMainSettings& settings) {
  // std::visit needs the same return type for all three member types, so each branch hands back
  // its write's result.
  return std::visit(
      [&](auto member) {
        const auto& value = settings.*member;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, bool>)
          return profile.WriteBool(key.section, key.name, value);
        else if constexpr (std::is_same_v<T, int32_t>)
          return profile.WriteInteger(key.section, key.name, value);
        else
          return profile.WriteString(key.section, key.name, value);
      },
      key.field);
}

// The case is ignored but the dot is required: ".jpg" passes and "jpg" does not.
bool IsTempFileExt(const std::string& ext) {
  const std::string upper = platform::UpperCase(ext);
  return upper == ".BMP" || upper == ".JPG";
}

}  // namespace

void TMainSettings::ApplyTo(TBuildSettings& build) const {
  build.WritePaletteChanges = WriteColorPalettes;
  build.AskForCompression = Compress;
  build.KeyFrames = KeyFrames;
  build.InsertAudio = InsertAudioFile;
  build.AudioFileName = AudioFileName;
}

// Just these five values belong to the build; the other audio and auto-save switches keep what the
// record holds.
void TMainSettings::TakeFrom(const TBuildSettings& build) {
  WriteColorPalettes = build.WritePaletteChanges;
  Compress = build.AskForCompression;
  KeyFrames = build.KeyFrames;
  InsertAudioFile = build.InsertAudio;
  AudioFileName = build.AudioFileName;
}

void TMainSettings::ApplyTo(image::TSharedDialogs& dialogs) const {
  dialogs.LastOpenName = LastOpenName;
  dialogs.LastSaveName = LastSaveName;
  dialogs.SaveDialogOverwritePrompt = Warnings;
}

// The overwrite prompt is derived from Warnings and is not taken back.
void TMainSettings::TakeFrom(const image::TSharedDialogs& dialogs) {
  LastOpenName = dialogs.LastOpenName;
  LastSaveName = dialogs.LastSaveName;
}

// ReadKey falls back on the field's current value, so the record must be reset before the tables
// are read. Otherwise a key missing from the file would keep what an earlier Load left there.
void TMainSettings::Load(const platform::Profile& file) {
  const platform::Profile profile = file.Snapshot();  // one reading for every key
  *this = TMainSettings{};
  const TMainSettings defaults;
  for (const TKey& key : kLeadingKeys) ReadKey(profile, key, *this);
  for (const TKey& key : kTrailingKeys) ReadKey(profile, key, *this);

  // A window of no size, or one no display can hold, is a damaged file rather than a wish.
  if (Width < 1 || Width > 32767) Width = defaults.Width;
  // Each side is corrected alone: a Width of 0 with a Height of 300 gives 600 by 300.
  if (Height < 1 || Height > 32767) Height = defaults.Height;
  // Unlike the window size, a rate out of range goes to the nearest limit and not to the default:
  // 0 becomes 1 and 20000 becomes 10000.
  FPS = std::clamp(FPS, 1, 10000);  // what the rate box makes of it
  if (!IsTempFileExt(TempFileExt)) TempFileExt = defaults.TempFileExt;

  LastOpenName = profile.ReadString(kSaveDialogSection, kLastFileNameKey, defaults.LastOpenName);
  LastSaveName = LastOpenName;
  JPEG.Load(profile);
}

bool TMainSettings::Save(platform::Profile& profile) const {
  // Every key goes into one rewrite of the file, so an unwritable file gives one message.
  std::string failure;
  // The profile passed in gives only its path. The writes go through a second one whose error
  // handler just stores the text, so that the message can be shown once, after the rewrite has
  // ended.
  platform::Profile file(profile.Path(),
                         [&failure](const std::string& message) { failure = message; });
  // The results of the single key writes are not looked at; written stands for the whole rewrite.
  const bool written = file.WriteAll([this](platform::Profile& copy) {
    for (const TKey& key : kLeadingKeys) WriteKey(copy, key, *this);
    // Both dialogs share one key; the save dialog's name is the one that stays.
    copy.WriteString(kSaveDialogSection, kLastFileNameKey, LastSaveName);
    JPEG.Save(copy);
    for (const TKey& key : kTrailingKeys) WriteKey(copy, key, *this);
  });
  if (written) return true;
  platform::services().ShowMessage(failure);
  return false;
}

}  // namespace engine
