// JPEG files to and from BMP file data, through libjpeg, and the program's JPEG options.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/size_limits.h"

namespace platform {
class Profile;
}

namespace image {

struct TJPEGDecodeSettings {
  bool Fast = true;        // one-pass ordered dithering and the fast integer DCT
  bool GrayScale = false;  // decode to grey levels
  bool NoSmooth = false;   // fancy upsampling off
  bool OnePass = false;    // one-pass colour quantization
  bool Quantize = true;    // reduce the colours to Colors (8-bit output)
  int32_t Colors = 256;
  bool SelectIDCT = true;  // the DCT method comes from the three flags below
  bool DCTSlow = false;
  bool DCTFast = true;
  bool DCTFloat = false;
  bool Dither = true;  // the dithering mode comes from the three flags below
  bool DitherFS = false;
  bool DitherNone = true;
  bool DitherOrdered = false;
};

struct TJPEGEncodeSettings {
  bool BaseLine = false;  // 8-bit quantizer values only
  bool GrayScale = false;
  bool Optimize = true;  // optimised entropy coding
  bool Progressive = false;
  bool Smooth = false;
  int32_t SmoothFactor = 20;  // 0..100
  int32_t Quality = 100;      // 0..100
  bool SelectIDCT = true;     // the DCT method comes from the three flags below
  bool DCTSlow = false;
  bool DCTFast = true;
  bool DCTFloat = false;
};

inline constexpr const char* kJPEGDecodingSection = "JPEGDecoding";
inline constexpr const char* kJPEGEncodingSection = "JPEGEncoding";

// JPEG file data to BMP file data (8 bits with a 256-entry table when quantizing or grey,
// else 24 bits). Grey, YCbCr and RGB pictures go through the library's own conversions. CMYK and
// YCCK ones (stored inverted, as Adobe's programs write them) become RGB here, and then grey with
// GrayScale (whatever Colors says), or Colors colours (8 to 256) chosen for the picture as other
// true-colour pictures are reduced when quantizing (the dithering options do not apply to them),
// or else 24 bits. False on any library error or warning, on other colour spaces, on 12-bit
// samples and on pictures beyond limits; bmpFile is then empty.
bool DecodeJPEGStream(std::span<const uint8_t> jpeg, std::vector<uint8_t>& bmpFile,
                      const TJPEGDecodeSettings& settings, const TSizeLimits& limits = {});
// True when the frame header says 12-bit samples: a JPEG that does not decode for that reason.
bool IsTwelveBitJPEG(std::span<const uint8_t> jpeg);
// True exactly when target was written; false without touching target when source is missing.
bool DecodeJPEGFile(const std::string& source, const std::string& target,
                    const TJPEGDecodeSettings& settings);

// BMP file data to JPEG file data. The data is read as TPackedDIB::LoadFromStream reads it, so
// every layout the image loader accepts comes in; what is then not uncompressed 8-bit
// colour-mapped or 24-bit is refused. False on any library error or warning and on BMP data it
// does not accept (pictures beyond limits among them); jpeg is then empty.
bool EncodeJPEGStream(std::span<const uint8_t> bmpFile, std::vector<uint8_t>& jpeg,
                      const TJPEGEncodeSettings& settings, const TSizeLimits& limits = {});
bool EncodeJPEGFile(const std::string& sourceBmp, const std::string& target,
                    const TJPEGEncodeSettings& settings);

// The program's JPEG options, kept in two sections of the settings file.
struct TJPEGSettings {
  TJPEGDecodeSettings JPEGDecodeSettings;
  TJPEGEncodeSettings JPEGEncodeSettings;

  // Every key of the two sections; a missing key gives the field's default.
  void Load(const platform::Profile& profile);
  void Save(platform::Profile& profile) const;
};

// One section each.
TJPEGDecodeSettings ReadJPEGDecodeSettings(const platform::Profile& profile);
TJPEGEncodeSettings ReadJPEGEncodeSettings(const platform::Profile& profile);
void WriteJPEGDecodeSettings(platform::Profile& profile, const TJPEGDecodeSettings& settings);
void WriteJPEGEncodeSettings(platform::Profile& profile, const TJPEGEncodeSettings& settings);

}  // namespace image
