// The content of a Word document that a signature protects: the text, where character formatting
// and font colours apply, paragraph alignment, the place and size of floating shapes with their
// text, and the scaling of inline shapes, laid out as one byte sequence.
//
// The layout is binding across builds and implementations (a token made by one must verify under
// another); docs in control/content/CONTENT-LAYOUT.md.
//
// This library needs no control: it reaches the running Word itself, so a command-line tool can
// compute a document's content as well.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace marlin::content {

// The capacity a caller's content block starts with.
constexpr SIZE_T kInitialCapacity = 102400;

// Why an extraction failed: the code GetDocContent2 reports.
enum ExtractionError : LONG {
  kWordUnreachable = 1,    // no running Word, or no application interface
  kBufferUnavailable = 2,  // the content block cannot be locked, or is shorter than *length
  kWordCallFailed = 3,     // Word refused a call or returned no object in the middle of the walk
};

// Appends the content of the document active in the running Word to `buffer` at offset *length
// and advances *length. The block may be grown (its handle stays valid: the block must be
// movable); the bytes before *length are kept and only the first *length bytes are content.
//
// Success: returns the block, *code is the end position of the last story read (used for the
// timing log only). Failure: returns null, *code is an ExtractionError, the block and *length are
// as they were. Word's screen updating is switched off while the document is walked and is on
// again on every way out.
//
// When `logFolder` is not empty, one timing line is appended to `logFolder`\marlinout.txt; the log
// never changes the result.
//
// The calling thread must have COM initialised. The block is checked (code 2) once Word has been
// reached; the bytes go into it only when the whole document has been read.
HGLOBAL GetDocContent2(HGLOBAL buffer, LONG* length, LONG* code, const std::string& logFolder);

// What one extraction read and what it cost.
struct ExtractionStats {
  unsigned long automationCalls = 0;  // member look-ups and invocations made on Word's objects
  unsigned long stories = 0;          // story blocks: the main text and each text box with text
  unsigned long matches = 0;          // match pairs recorded by the run passes
  unsigned long paragraphs = 0;       // alignments recorded
  unsigned long shapes = 0;           // floating shapes
  unsigned long inlineShapes = 0;
};

// GetDocContent2 for a Word application the caller already holds (`application` is Word's
// Application object); fills *stats when given, on success and on failure.
HGLOBAL GetDocContentOf(IDispatch* application, HGLOBAL buffer, LONG* length, LONG* code,
                        const std::string& logFolder, ExtractionStats* stats = nullptr);

}  // namespace marlin::content
