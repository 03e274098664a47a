/*
 * Takes a source AVI through one button's whole job: open, choose audio or compression, pick a
 * target, save, compare sizes. A TRecompressor holds the open files and options between the steps,
 * and go decides whether the save loop is entered. Once AVIFileInit has run, every path passes the
 * same cleanup before the function returns.
 */
#include "reelpack/button_course.h"

#include <unistd.h>

#include "platform/services/dialogs.h"
#include "reelpack/same_file.h"
#include "reelpack/size_report.h"

namespace reelpack {

using namespace platform;

namespace {

// The audio file the user picks; "" when the dialog was cancelled.
std::string AskAudioFile() {
  FileDialogRequest r;
  r.kind = FileDialogRequest::Kind::Open;
  r.title = kWaveDialogTitle;
  r.filter = kWaveDialogFilter;
  const FileDialogResult got = fileDialogs().Run(r);
  return got.accepted ? got.fileName : std::string();
}

}  // namespace

TCourseResult RunButtonCourse(TButton button, const std::string& source, const TCourseHost& host) {
  TCourseResult result;
  if (source.empty() || ::access(source.c_str(), F_OK) != 0) return result;
  std::atomic<bool> ownCancel = false;
  // TRecompressor keeps a reference to this flag, so the fallback is declared before course and
  // outlives it.
  std::atomic<bool>& cancel = host.cancel ? *host.cancel : ownCancel;
  auto working = [&](bool on) {
    if (host.setWorking) host.setWorking(on);
  };

  AVIFileInit();
  TRecompressor course(cancel, host.gauge);
  bool go = course.OpenSource(source);
  if (go) {
    switch (button) {
      case TButton::Recompress: go = course.AskCompression(host.owner); break;
      case TButton::NewAudio: {
        const std::string audio = AskAudioFile();
        if (!audio.empty()) course.OpenAudioSource(audio);
        go = course.AskCompression(host.owner);
        break;
      }
      case TButton::AddAudio: {
        const std::string audio = AskAudioFile();
        // Without a file there is nothing to add, so a cancelled dialog ends the course; under
        // NewAudio it keeps the source's audio.
        go = !audio.empty();
        if (go) course.OpenAudioSource(audio);
        break;
      }
    }
  }
  while (go) {
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::Save;
    r.title = button == TButton::AddAudio ? "Save New Compressed AVI As ..."
                                          : "Save New Compressed AVI as ...";
    r.filter = kSaveDialogFilter;
    r.defaultExt = "AVI";
    const FileDialogResult got = fileDialogs().Run(r);
    if (!got.accepted || got.fileName.empty()) break;
    // SaveCompressed unlinks its target before writing, so the source must never be the target;
    // continue asks for another name.
    if (SameFileCheck(source, got.fileName)) {
      services().ShowMessage(source + " must be save to a new file.");
      continue;
    }
    result.target = got.fileName;
    working(true);
    result.outcome = course.SaveCompressed(result.target);
    result.saveRan = true;
    break;
  }
  working(false);
  const bool failed =
      result.outcome == SaveOutcome::Failed || result.outcome == SaveOutcome::CannotCreate;
  const std::string error = course.LastError();
  // Streams and files go before AVIFileExit; course's destructor runs after it and then finds
  // nothing left to release.
  course.ReleaseAll();
  AVIFileExit();
  if (!result.saveRan) return result;
  if (failed) {
    services().ShowMessage(error);  // no size report for a file that is not there
    return result;
  }
  result.report = SizeReport(source, result.target);
  return result;
}

}  // namespace reelpack
