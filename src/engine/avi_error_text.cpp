/*
 * Turns a result code of the AVI file functions into an English text, success included. It is a
 * plain lookup without state: each listed code has one fixed text, and punctuation and spacing
 * differ from case to case, so callers should not expect a uniform form.
 */
#include "engine/avi_error_text.h"

namespace engine {

std::string AVIErrorText(platform::HRESULT code) {
  using namespace platform;
  // Leading and trailing spaces are part of these texts.
  switch (code) {
    case AVIERR_OK: return "OK";
    case AVIERR_UNSUPPORTED: return "Unsupported";
    case AVIERR_BADFORMAT: return "BadFormat";
    case AVIERR_MEMORY: return "Memory error";
    case AVIERR_INTERNAL: return "Internal Error";
    case AVIERR_BADFLAGS: return "Bad Flags.";
    case AVIERR_BADPARAM: return "Bad Param.";
    case AVIERR_BADSIZE: return "Bad Size.";
    case AVIERR_BADHANDLE: return "Bad Handle";
    case AVIERR_FILEREAD: return "File Read Error";
    case AVIERR_FILEWRITE: return "File Write Error.";
    case AVIERR_FILEOPEN: return "File Open Error.";
    case AVIERR_COMPRESSOR: return "Compressor Error.";
    case AVIERR_NOCOMPRESSOR: return " No Compressor error.";
    case AVIERR_READONLY: return "Read Only Error.";
    case AVIERR_NODATA: return " No Data ";
    case AVIERR_BUFFERTOOSMALL: return "Buffer to small.";
    case AVIERR_CANTCOMPRESS: return "Can't Compress.";
    case AVIERR_USERABORT: return "User Abort.";
    case AVIERR_ERROR: return " Error detected but location not found.";
    // Every code not listed above gets this same text, so a caller that must tell such codes apart
    // needs the number itself.
    default: return " Error reported, but not described by Windows.";
  }
}

}  // namespace engine
