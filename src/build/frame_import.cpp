/*
 * Copies the frames of an AVI into temporary image files and adds their names to a frame list.
 * ImportFrames drives the labels and gauge and asks ExtractFrame for one file per frame; the names
 * gather in names_ and reach the list only after the reader is closed.
 */
#include "build/frame_import.h"

#include "image/jpeg.h"
#include "image/temp_files.h"
#include "platform/text.h"

namespace build {

void TFrameImport::Show(platform::StatusText& label, const std::string& text) {
  label.SetCaption(text);
  label.Repaint();
}

int TFrameImport::ImportFrames(const std::string& aviName, TFrameList& list) {
  Show(controls_.Label3, "File: Opening " + aviName + " ... ");
  Show(controls_.Label1, "Importing Image: ?");
  Show(controls_.Label2, "Total Images: ?");
  controls_.Caption.SetCaption("Importing");
  names_.clear();
  if (reader_.Open(aviName) && reader_.HasVideo) {
    Show(controls_.Label3, "File: " + aviName);
    Show(controls_.Label2, "Total Images: " + std::to_string(reader_.FrameCount));
    for (int32_t i = 0; i < reader_.FrameCount; ++i) {
      int percent = static_cast<int>(static_cast<double>(i + 1) / reader_.FrameCount * 100);
      if (percent > 0) controls_.Gauge1.SetProgress(percent);
      std::string name = image::MakeTempFileName();
      Show(controls_.Label1, "Importing Image: " + std::to_string(i + 1));
      // Only saved frames are kept, so the result can be smaller than FrameCount.
      if (ExtractFrame(name, i)) names_.push_back(name);
      platform::services().ProcessMessages();
      // A cancel stops the extraction only; frames already saved are still added to the list and
      // counted.
      if (Cancelled) break;
    }
  }
  reader_.Close();
  for (const std::string& name : names_) list.AppendFrame(name);
  return static_cast<int>(names_.size());
}

bool TFrameImport::ExtractFrame(const std::string& name, int32_t frame) {
  image::TPackedDIB picture;
  if (!reader_.GetFrame(frame, picture)) return false;
  try {
    auto dot = name.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : platform::UpperCase(name.substr(dot));
    if (ext == ".JPG") {
      // EncodeJPEGFile takes a file name, not a picture, so the frame is first saved as a scratch
      // bitmap.
      const std::string scratch = image::ScratchBitmapFile;
      return picture.SaveToFile(scratch) && image::EncodeJPEGFile(scratch, name);
    }
    if (!reader_.GetFrame(frame, picture)) return false;
    return picture.SaveToFile(name);
  } catch (const image::FileError&) {
    return false;  // a frame that cannot be saved is skipped
  }
}

}  // namespace build
