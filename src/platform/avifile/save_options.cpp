/*
 * Asks which compressor each video stream should be saved with and stores the answers in the
 * caller's option records. AVISaveOptions checks the arguments, then passes them to whichever
 * dialog saveOptionsDialog returns. The console dialog prints a numbered menu per video stream,
 * reads one line for each, and fills in the records only after the last valid answer.
 */
#include "platform/avifile/save_options.h"

#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/avifile/compressed_stream.h"
#include "platform/base/text.h"
#include "platform/vcm/compressors.h"

namespace platform {

bool IsVideoStream(PAVISTREAM s) {
  AVISTREAMINFO info;
  return s && s->Info(info) == AVIERR_OK && info.fccType == streamtypeVIDEO;
}

SaveOptionsDialog& saveOptionsDialog() {
  return Seam<SaveOptionsDialog>::CurrentOr<ConsoleSaveOptionsDialog>();
}

int32_t AVISaveOptions(Window* owner, uint32_t flags, int32_t count, PAVISTREAM* streams,
                       AVICOMPRESSOPTIONS** options) {
  if (count <= 0 || !streams || !options) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (!streams[i] || !options[i]) return 0;
  return saveOptionsDialog().Choose(owner, flags, count, streams, options) ? 1 : 0;
}

ConsoleSaveOptionsDialog::ConsoleSaveOptionsDialog()
    : in_(&std::cin), out_(&std::cerr), interactive_(isatty(0) && isatty(2)) {}

ConsoleSaveOptionsDialog::ConsoleSaveOptionsDialog(std::istream& in, std::ostream& out,
                                                   bool interactive)
    : in_(&in), out_(&out), interactive_(interactive) {}

bool ConsoleSaveOptionsDialog::Choose(Window*, uint32_t, int32_t count, PAVISTREAM* streams,
                                      AVICOMPRESSOPTIONS** options) {
  if (!interactive_) return false;
  const auto& list = InstalledCompressors();
  // Answers wait here until the last prompt is answered, so a cancel at the second one also leaves
  // the first record untouched. Zero marks a stream that was not asked about.
  std::vector<FOURCC> chosen(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    if (!IsVideoStream(streams[i])) continue;
    *out_ << "Compression for video stream " << i + 1 << ":\n";
    *out_ << "  0  Full frames (uncompressed)\n";
    for (size_t k = 0; k < list.size(); ++k)
      *out_ << "  " << k + 1 << "  " << list[k].code << "  " << list[k].description << "\n";
    *out_ << "Number: " << std::flush;
    std::string line;
    if (!std::getline(*in_, line)) return false;
    const auto n = ParseInt32(line);
    // With three compressors, 0 to 3 are accepted; 3 then picks list[2], since menu numbers are
    // one above the index.
    if (!n || *n < 0 || static_cast<size_t>(*n) > list.size()) return false;
    chosen[static_cast<size_t>(i)] = *n == 0 ? kUncompressedHandler : list[*n - 1].fourcc;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!chosen[static_cast<size_t>(i)]) continue;
    options[i]->fccType = streamtypeVIDEO;
    options[i]->fccHandler = chosen[static_cast<size_t>(i)];
    // Or-ing keeps flags the caller already set, such as AVICOMPRESSF_INTERLEAVE.
    options[i]->dwFlags |= AVICOMPRESSF_VALID;
  }
  return true;
}

}  // namespace platform
