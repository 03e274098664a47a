// Compressing streams: a video stream that compresses every picture written to it with an
// installed compressor and hands the result to a plain stream of an AVI file.
#pragma once

#include <string>

#include "platform/avifile/avifile.h"

namespace platform {

struct CompressorEntry;
struct EncoderSettings;

// Handler code of the options dialog's "full frames": no compression.
constexpr FOURCC kUncompressedHandler = MakeFourCC('D', 'I', 'B', ' ');

// A compressing stream over `plain` (which it keeps a reference to) for the options' handler,
// quality, key frame interval (AVICOMPRESSF_KEYFRAMES) and data rate (AVICOMPRESSF_DATARATE).
// Its format is set with the uncompressed pictures' format; the plain stream gets the
// codec's, and when the codec refuses that format the stream's LastError() tells why.
// AVIERR_NOCOMPRESSOR for an unknown code, AVIERR_UNSUPPORTED when the compressor refuses the
// stream's frame size, with the codec's reason in *reason when it is given. For
// kUncompressedHandler the plain stream itself comes back (with a reference of its own).
// `handler` is not used.
HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM plain,
                                const AVICOMPRESSOPTIONS* options, void* handler,
                                std::string* reason = nullptr);

// The compressor and settings of a stream made by AVIMakeCompressedStream, for a caller that
// runs encoders of its own for it; false for any other stream.
bool CompressedStreamSettings(PAVISTREAM compressed, const CompressorEntry** entry,
                              EncoderSettings* settings);

}  // namespace platform
