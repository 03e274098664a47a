#include "tools/pdf_writer.h"

#include <QString>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>

#include "platform/base/files.h"
#include "tools/staged_file.h"

namespace tools {

namespace {

// The writer's own objects; pages, their drawings and pictures follow.
constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kInfo = 3;

// Whatever the locale says (the file's syntax has a decimal point).
std::string Number(double value, int decimals = 4) {
  char text[48];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  std::string out(text, end);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string Ref(int object) {
  return std::to_string(object) + " 0 R";
}

// A text string of the document's information: UTF-16 with its byte order mark, in hex.
std::string TextString(const std::string& utf8) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  for (const QChar c : QString::fromStdString(utf8)) {
    const char16_t unit = c.unicode();
    for (const int shift : {12, 8, 4, 0}) out += digits[(unit >> shift) & 15];
  }
  return out + ">";
}

// Written once the buffer holds this much.
constexpr size_t kFlushSize = size_t{1} << 20;

}  // namespace

TPdfWriter::TPdfWriter() = default;

TPdfWriter::~TPdfWriter() {
  Discard();
}

bool TPdfWriter::Open(const std::string& path, const std::string& title, TPdfPageSize page,
                      unsigned lookAhead) {
  Discard();
  try {
    file_ = std::make_unique<TStagedFile>(path);
  } catch (const platform::FileError&) {
    return false;
  }
  title_ = title;
  page_ = page;
  const int cores = std::max(1, QThread::idealThreadCount());  // as the process's affinity allows
  workers_.setMaxThreadCount(cores);
  lookAhead_ = lookAhead ? lookAhead : static_cast<unsigned>(cores) + 2;
  buffer_.clear();
  offset_ = 0;
  offsets_.clear();
  pages_.clear();
  content_.clear();
  pageImages_.clear();
  failed_ = false;
  nextObject_ = kInfo + 1;
  // The binary comment line tells file tools that the document holds binary data.
  Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  return true;
}

void TPdfWriter::Draw(const QImage& picture, double x, double y, double w, double h) {
  if (!file_ || picture.isNull() || w <= 0 || h <= 0) return;
  const int object = Reserve();
  pageImages_.push_back(object);
  // The image space's unit square, top row first, onto the rectangle in the page's units.
  content_ += "q " + Number(w) + " 0 0 " + Number(-h) + " " + Number(x) + " " + Number(y + h) +
              " cm /Im" + std::to_string(object) + " Do Q\n";
  // The worker keeps its own reference to the pixels: the caller may reuse its picture at once.
  pending_.push_back(
      {object, std::async(std::launch::async, [picture] { return PackPdfImage(picture); })});
  while (pending_.size() > lookAhead_) WriteOldest();
}

bool TPdfWriter::NewPage() {
  if (!file_) return false;
  EndPage();
  return !failed_;
}

void TPdfWriter::EndPage() {
  // The page's units with y downwards, as the pictures were placed.
  const std::string units = Number(page_.Scale, 9) + " 0 0 " + Number(-page_.Scale, 9) + " " +
                            Number(page_.OriginX, 9) + " " +
                            Number(page_.Height - page_.OriginY, 9) + " cm\n";
  content_ = units + content_;
  const int contents = Reserve();
  BeginObject(contents);
  Put("<< /Length " + std::to_string(content_.size()) + " >>\nstream\n" + content_ +
      "endstream\nendobj\n");
  const int pageObject = Reserve();
  BeginObject(pageObject);
  std::string images;
  for (const int image : pageImages_) images += " /Im" + std::to_string(image) + " " + Ref(image);
  Put("<< /Type /Page /Parent " + Ref(kPages) + " /MediaBox [0 0 " + Number(page_.Width) + " " +
      Number(page_.Height) + "] /Resources << /ProcSet [/PDF /ImageC /ImageI] /XObject <<" +
      images + " >> >> /Contents " + Ref(contents) + " >>\nendobj\n");
  pages_.push_back(pageObject);
  content_.clear();
  pageImages_.clear();
}

void TPdfWriter::WriteOldest() {
  TPending pending = std::move(pending_.front());
  pending_.pop_front();
  TPdfImage packed;
  try {
    packed = pending.Packed.get();
  } catch (const std::exception&) {
    packed.Ok = false;
  }
  if (!packed.Ok) {
    // A picture that could not be packed fails the document: a page missing a picture without
    // a word would pass for a complete print.
    failed_ = true;
    return;
  }
  BeginObject(pending.Object);
  Put("<< /Type /XObject /Subtype /Image " + packed.Dictionary + " /Length " +
      std::to_string(packed.Data.size()) + " >>\nstream\n");
  PutBytes(packed.Data.data(), packed.Data.size());
  Put("\nendstream\nendobj\n");
}

bool TPdfWriter::Finish() {
  if (!file_) return false;
  EndPage();
  while (!pending_.empty()) WriteOldest();
  BeginObject(kPages);
  std::string kids;
  for (const int page : pages_) kids += " " + Ref(page);
  Put("<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pages_.size()) +
      " >>\nendobj\n");
  BeginObject(kCatalog);
  Put("<< /Type /Catalog /Pages " + Ref(kPages) + " >>\nendobj\n");
  BeginObject(kInfo);
  Put("<< " + (title_.empty() ? std::string() : "/Title " + TextString(title_) + " ") +
      "/Producer " + TextString("Reelsmith") + " >>\nendobj\n");
  const uint64_t xref = offset_ + buffer_.size();
  std::string table = "xref\n0 " + std::to_string(nextObject_) + "\n0000000000 65535 f \n";
  for (const uint64_t at : offsets_) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(at));
    table += entry;
  }
  Put(table + "trailer\n<< /Size " + std::to_string(nextObject_) + " /Root " + Ref(kCatalog) +
      " /Info " + Ref(kInfo) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  Flush();
  bool done = !failed_;
  if (done) {
    try {
      file_->Commit();
    } catch (const platform::FileError&) {
      done = false;
    }
  }
  file_.reset();  // an uncommitted file goes with it
  return done;
}

void TPdfWriter::Discard() {
  pending_.clear();
  workers_.waitForDone();  // what is still packing is dropped with its picture
  file_.reset();
}

void TPdfWriter::BeginObject(int number) {
  if (offsets_.size() < static_cast<size_t>(number)) offsets_.resize(static_cast<size_t>(number));
  offsets_[static_cast<size_t>(number - 1)] = offset_ + buffer_.size();
  Put(std::to_string(number) + " 0 obj\n");
}

void TPdfWriter::Put(const std::string& text) {
  PutBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void TPdfWriter::PutBytes(const uint8_t* bytes, size_t size) {
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  if (buffer_.size() >= kFlushSize) Flush();
}

void TPdfWriter::Flush() {
  if (!failed_ && !buffer_.empty()) {
    try {
      file_->Write(buffer_);
    } catch (const platform::FileError&) {
      failed_ = true;
    }
  }
  offset_ += buffer_.size();
  buffer_.clear();
}

}  // namespace tools
