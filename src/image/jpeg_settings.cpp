// The JPEG option records in the settings file.
#include <variant>

#include "image/jpeg.h"
#include "platform/profile/profile.h"

namespace image {

namespace {

// Ties a key name to one member of the record T. The alternative held by the variant, bool or
// int32_t, decides how the value is read and written, so a new setting of either type needs a
// table row and no change to ReadRecord or WriteRecord.
template <typename T>
struct TKey {
  const char* name;
  std::variant<bool T::*, int32_t T::*> field;
};

// In the order the file lists them.
const TKey<TJPEGDecodeSettings> kDecodeKeys[] = {
    {"Fast", &TJPEGDecodeSettings::Fast},
    {"GrayScale", &TJPEGDecodeSettings::GrayScale},
    {"NoSmooth", &TJPEGDecodeSettings::NoSmooth},
    {"OnePass", &TJPEGDecodeSettings::OnePass},
    {"Quantize", &TJPEGDecodeSettings::Quantize},
    {"Colors", &TJPEGDecodeSettings::Colors},
    {"SelectIDCT", &TJPEGDecodeSettings::SelectIDCT},
    {"DCTSlow", &TJPEGDecodeSettings::DCTSlow},
    {"DCTFast", &TJPEGDecodeSettings::DCTFast},
    {"DCTFloat", &TJPEGDecodeSettings::DCTFloat},
    {"Dither", &TJPEGDecodeSettings::Dither},
    {"DitherFS", &TJPEGDecodeSettings::DitherFS},
    {"DitherNone", &TJPEGDecodeSettings::DitherNone},
    {"DitherOrdered", &TJPEGDecodeSettings::DitherOrdered},
};

// Reading and writing both walk this table, so a field without a row is neither loaded nor saved.
// GrayScale, SelectIDCT and the DCT names also stand in kDecodeKeys; each table goes with its own
// section constant.
const TKey<TJPEGEncodeSettings> kEncodeKeys[] = {
    {"BaseLine", &TJPEGEncodeSettings::BaseLine},
    {"GrayScale", &TJPEGEncodeSettings::GrayScale},
    {"Optimize", &TJPEGEncodeSettings::Optimize},
    {"Progressive", &TJPEGEncodeSettings::Progressive},
    {"Smooth", &TJPEGEncodeSettings::Smooth},
    {"SmoothFactor", &TJPEGEncodeSettings::SmoothFactor},
    {"Quality", &TJPEGEncodeSettings::Quality},
    {"SelectIDCT", &TJPEGEncodeSettings::SelectIDCT},
    {"DCTSlow", &TJPEGEncodeSettings::DCTSlow},
    {"DCTFast", &TJPEGEncodeSettings::DCTFast},
    {"DCTFloat", &TJPEGEncodeSettings::DCTFloat},
};

// Missing keys keep the defaults of a fresh record.
template <typename T, size_t N>
T ReadRecord(const platform::Profile& profile, const char* section, const TKey<T> (&keys)[N]) {
  T record;
  for (const auto& key : keys) {
    // The field's present value is passed as the fallback. A null flag means the variant holds the
    // int32_t member, so the std::get below cannot throw.
    if (auto* flag = std::get_if<bool T::*>(&key.field))
      record.*(*flag) = profile.ReadBool(section, key.name, record.*(*flag));
    else {
      auto number = std::get<int32_t T::*>(key.field);
      record.*number = profile.ReadInteger(section, key.name, record.*number);
    }
  }
  return record;
}

// Writes a value for every row, including those still at their default. N is deduced from the
// array, so the tables of 14 and 11 rows need no separate count.
template <typename T, size_t N>
void WriteRecord(platform::Profile& profile, const char* section, const TKey<T> (&keys)[N],
                 const T& record) {
  for (const auto& key : keys) {
    if (auto* flag = std::get_if<bool T::*>(&key.field))
      profile.WriteBool(section, key.name, record.*(*flag));
    else
      profile.WriteInteger(section, key.name, record.*std::get<int32_t T::*>(key.field));
  }
}

}  // namespace

TJPEGDecodeSettings ReadJPEGDecodeSettings(const platform::Profile& profile) {
  return ReadRecord(profile, kJPEGDecodingSection, kDecodeKeys);
}

TJPEGEncodeSettings ReadJPEGEncodeSettings(const platform::Profile& profile) {
  return ReadRecord(profile, kJPEGEncodingSection, kEncodeKeys);
}

void WriteJPEGDecodeSettings(platform::Profile& profile, const TJPEGDecodeSettings& settings) {
  WriteRecord(profile, kJPEGDecodingSection, kDecodeKeys, settings);
}

void WriteJPEGEncodeSettings(platform::Profile& profile, const TJPEGEncodeSettings& settings) {
  WriteRecord(profile, kJPEGEncodingSection, kEncodeKeys, settings);
}

// Replaces both records whole: a key missing from the profile resets its field to the default
// instead of keeping the value held before the call.
void TJPEGSettings::Load(const platform::Profile& profile) {
  JPEGDecodeSettings = ReadJPEGDecodeSettings(profile);
  JPEGEncodeSettings = ReadJPEGEncodeSettings(profile);
}

// Uses the same sections and tables as Load, which is what lets saved settings be read back.
void TJPEGSettings::Save(platform::Profile& profile) const {
  WriteJPEGDecodeSettings(profile, JPEGDecodeSettings);
  WriteJPEGEncodeSettings(profile, JPEGEncodeSettings);
}

}  // namespace image
