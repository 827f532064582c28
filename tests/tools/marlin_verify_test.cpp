// marlin.exe verify and content over documents made through the Word host: the four states of a
// folder of documents, the JSON a script parses, Word started and quit for the run when none runs,
// and the content a signature binds.
#include "ToolRun.h"
#include "signed_document_test.h"

#include <MarlinTk.h>
#include <DocContent.h>
#include <marlin/ScopedHandle.h>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using control_testing::ComPtr;
using control_testing::Object;
using control_testing::Variant;
using marlin_testing::RunTool;
using marlin_testing::ToolRun;

// A JSON value as far as the tool's output needs: objects, arrays, strings, and the rest as text.
struct Json {
  enum Kind { kNone, kObject, kArray, kString, kOther } kind = kNone;
  std::map<std::string, Json> members;
  std::vector<Json> items;
  std::string text;

  const Json& operator[](const std::string& name) const {
    static const Json none;
    auto found = members.find(name);
    return found == members.end() ? none : found->second;
  }
};

// A strict reader of one JSON value; false on anything that is not JSON.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  bool ReadDocument(Json* value) {
    if (!Value(value)) return false;
    Space();
    return at_ == s_.size();
  }

 private:
  void Space() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  bool Take(char c) {
    Space();
    if (at_ >= s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (at_ < s_.size() && s_[at_] != '"') {
      char c = s_[at_++];
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (at_ >= s_.size()) return false;
        const char e = s_[at_++];
        const std::string simple = "\"\\/bfnrt";
        if (e == 'u') {
          if (at_ + 4 > s_.size()) return false;
          c = static_cast<char>(std::stoi(s_.substr(at_, 4), nullptr, 16));
          at_ += 4;
        } else if (simple.find(e) == std::string::npos) {
          return false;
        } else {
          c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
      }
      *out += c;
    }
    return Take('"');
  }
  bool Value(Json* value) {
    Space();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      value->kind = Json::kObject;
      if (Take('}')) return true;
      do {
        std::string name;
        Json member;
        if (!String(&name) || !Take(':') || !Value(&member)) return false;
        value->members[name] = member;
      } while (Take(','));
      return Take('}');
    }
    if (c == '[') {
      ++at_;
      value->kind = Json::kArray;
      if (Take(']')) return true;
      do {
        Json item;
        if (!Value(&item)) return false;
        value->items.push_back(item);
      } while (Take(','));
      return Take(']');
    }
    if (c == '"') {
      value->kind = Json::kString;
      return String(&value->text);
    }
    const size_t start = at_;
    while (at_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[at_])) ||
                               s_[at_] == '-' || s_[at_] == '.' || s_[at_] == '+'))
      ++at_;
    value->kind = Json::kOther;
    value->text = s_.substr(start, at_ - start);
    return at_ > start;
  }

  const std::string& s_;
  size_t at_ = 0;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

class MarlinVerify : public control_testing::SignedDocumentTest {
 protected:
  // A folder with a signed, a changed, an unsigned and a damaged document, and a file that is no
  // Word document.
  std::string DocumentFolder() {
    const std::string folder = folder_.File("audit");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string signedCopy = SignedDocument();
    if (signedCopy.empty()) return std::string();
    EXPECT_TRUE(CopyFileA(signedCopy.c_str(), (folder + "\\signed.doc").c_str(), FALSE));

    ComPtr<IDispatch> changed = Open(signedCopy);
    EXPECT_TRUE(changed);
    control_testing::ChangeOneCharacter(changed.Get());
    EXPECT_TRUE(marlin::Call(changed.Get(), L"SaveAs",
                             {Variant(control_testing::Wide(folder + "\\changed.doc"))})
                    .Ok());
    marlin::Call(changed.Get(), L"Close", {Variant(0)});

    ComPtr<IDispatch> unsignedDocument = NewDocumentWith(L"Nobody signed this letter.");
    EXPECT_TRUE(marlin::Call(unsignedDocument.Get(), L"SaveAs",
                             {Variant(control_testing::Wide(folder + "\\unsigned.doc"))})
                    .Ok());
    marlin::Call(unsignedDocument.Get(), L"Close", {Variant(0)});

    // The signed document cut short.
    control_testing::Bytes bytes = marlin_testing::ReadFileBytes(signedCopy);
    EXPECT_FALSE(bytes.empty());
    bytes.resize(bytes.size() / 2);
    EXPECT_TRUE(marlin_testing::WriteFileBytes(folder + "\\damaged.doc", bytes));
    EXPECT_TRUE(marlin_testing::WriteFileBytes(folder + "\\notes.txt", {'h', 'i'}));
    return folder;
  }

  static std::map<std::string, std::vector<std::string>> ByFile(const std::string& out) {
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& line : Lines(out)) {
      const std::vector<std::string> fields = Split(line, '\t');
      if (fields.size() == 4)
        rows[FileName(fields[3])] = fields;
      else
        ADD_FAILURE() << "not four fields: " << line;
    }
    return rows;
  }
};

TEST_F(MarlinVerify, AFolderGivesTheFourStatesAndAFailingExitCode) {
  const std::string folder = DocumentFolder();
  ASSERT_FALSE(folder.empty());
  const ToolRun run = RunTool("verify \"" + folder + "\"", "", 120000);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  std::map<std::string, std::vector<std::string>> rows = ByFile(run.out);
  EXPECT_EQ(rows.size(), 4u) << run.out << "only the Word documents of the folder";
  const struct {
    const char* file;
    const char* state;
    bool hasSigner;
  } expected[] = {{"signed.doc", "VALID", true},
                  {"changed.doc", "MODIFIED", false},
                  {"unsigned.doc", "UNSIGNED", false},
                  {"damaged.doc", "ERROR", false}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.file);
    const std::vector<std::string>& row = rows[e.file];
    ASSERT_EQ(row.size(), 4u) << run.out;
    EXPECT_EQ(row[0], e.state);
    EXPECT_EQ(row[1], e.hasSigner ? "Jane Doe" : "-");
    EXPECT_EQ(row[2].size(), e.hasSigner ? 20u : 1u) << row[2];
    EXPECT_EQ(row[3], folder + "\\" + e.file);
  }
  EXPECT_NE(run.err.find("damaged.doc"), std::string::npos) << "why it is an error: " << run.err;

  // One valid document alone succeeds; the documents are closed again in the running Word.
  const ToolRun valid = RunTool("verify \"" + folder + "\\signed.doc\"", "", 60000);
  EXPECT_EQ(valid.exitCode, 0) << valid.err;
  EXPECT_EQ(valid.out.rfind("VALID\tJane Doe\t", 0), 0u) << valid.out;
  EXPECT_EQ(marlin::Get(Documents().Get(), L"Count").value.AsLong(-1), 0L);
}

TEST_F(MarlinVerify, JsonOutputParsesAndCarriesTheCertificate) {
  const std::string folder = DocumentFolder();
  ASSERT_FALSE(folder.empty());
  const ToolRun run = RunTool("verify --json \"" + folder + "\\*.doc\"", "", 120000);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  std::map<std::string, Json> documents;
  for (const std::string& line : Lines(run.out)) {
    Json document;
    ASSERT_TRUE(JsonReader(line).ReadDocument(&document)) << line;
    ASSERT_EQ(document.kind, Json::kObject) << line;
    documents[FileName(document["path"].text)] = document;
  }
  ASSERT_EQ(documents.size(), 4u) << run.out;
  EXPECT_EQ(documents["signed.doc"]["state"].text, "VALID");
  EXPECT_EQ(documents["signed.doc"]["signer"].text, "Jane Doe");
  const Json& signatures = documents["signed.doc"]["signatures"];
  ASSERT_EQ(signatures.items.size(), 1u);
  EXPECT_EQ(signatures.items[0]["certificate"]["thumbprint"].text.size(), 40u);
  EXPECT_NE(signatures.items[0]["certificate"]["subject"].text.find("Jane Doe"), std::string::npos)
      << signatures.items[0]["certificate"]["subject"].text;
  EXPECT_EQ(documents["changed.doc"]["state"].text, "MODIFIED");
  EXPECT_EQ(documents["changed.doc"]["signatures"].items.size(), 1u);
  EXPECT_EQ(documents["unsigned.doc"]["state"].text, "UNSIGNED");
  EXPECT_EQ(documents["unsigned.doc"]["signatures"].kind, Json::kArray);
  EXPECT_EQ(documents["damaged.doc"]["state"].text, "ERROR");
  EXPECT_FALSE(documents["damaged.doc"]["error"].text.empty());
}

// A document from someone else runs no macro while it is verified: here the normal template's
// AutoOpen activates every control, and an unsigned one would ask for a signature file nobody
// answers. The user's setting comes back afterwards.
TEST_F(MarlinVerify, NoMacroRunsWhileDocumentsAreVerified) {
  ASSERT_TRUE(hostSettings_.Set("NormalTemplate", folder_.File("Normal.dot")));
  QuitWord();
  ASSERT_TRUE(StartWord());
  ComPtr<IDispatch> document = NewDocumentWith(L"A control nobody signed.");
  ASSERT_TRUE(document);
  control_testing::ChooserSeen seen;
  ASSERT_TRUE(InsertControl(document.Get(), 0, control_testing::ChooserPlan::Cancelling(), &seen));
  const std::string path = folder_.File("blank-control.doc");
  ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(control_testing::Wide(path))}).Ok());
  marlin::Call(document.Get(), L"Close", {Variant(0)});
  document.Reset();

  ComPtr<IDispatch> normal = Object(marlin::Get(word_.Get(), L"NormalTemplate"));
  ComPtr<IDispatch> components =
      Object(marlin::Get(Object(marlin::Get(normal.Get(), L"VBProject")).Get(), L"VBComponents"));
  ComPtr<IDispatch> code = Object(marlin::Get(
      Object(marlin::Call(components.Get(), L"Add", {Variant(1)})).Get(), L"CodeModule"));
  ASSERT_TRUE(marlin::Call(code.Get(), L"AddFromString",
                           {Variant(L"Sub AutoOpen()\n"
                                    L"For Each s In ActiveDocument.InlineShapes\n"
                                    L"s.Activate\n"
                                    L"Next\n"
                                    L"End Sub\n")})
                  .Ok());

  const ToolRun run = RunTool("verify \"" + path + "\"", "", 60000);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  EXPECT_EQ(run.out.rfind("UNSIGNED\t-\t-\t", 0), 0u) << run.out;
  EXPECT_EQ(marlin::Get(word_.Get(), L"AutomationSecurity").value.AsLong(), 1L)
      << "the user's setting is back";
}

TEST_F(MarlinVerify, WithoutARunningWordItStartsOneAndQuitsItAgain) {
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  QuitWord();
  const ToolRun run = RunTool("verify \"" + signedCopy + "\"", "", 90000);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
  EXPECT_EQ(run.out.rfind("VALID\t", 0), 0u) << run.out;
  EXPECT_TRUE(wordhost_testing::WaitUntilWordGone()) << "the Word started for the run is gone";
  ASSERT_TRUE(StartWord());
}

TEST_F(MarlinVerify, ContentGivesTheLengthAndDigestTheSignatureBinds) {
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  // The same document open here, its content read in this process.
  ComPtr<IDispatch> document = Open(signedCopy);
  ASSERT_TRUE(document);
  marlin::GlobalBlock block;
  ASSERT_TRUE(block.AllocateZeroed(marlin::content::kInitialCapacity));
  LONG length = 0, code = 0;
  ASSERT_TRUE(marlin::content::GetDocContentOf(word_.Get(), block.Get(), &length, &code, ""));
  std::string expected;
  {
    const marlin::GlobalLockGuard bytes(block.Get());
    VekDigest digest;
    BYTE value[20];
    DWORD size = sizeof value;
    ASSERT_EQ(digest.Create(32), MTK_OK);
    ASSERT_EQ(digest.Hash(bytes.Bytes(), static_cast<DWORD>(length)), MTK_OK);
    ASSERT_EQ(digest.GetDigest(value, &size), MTK_OK);
    for (const BYTE b : value) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", b);
      expected += hex;
    }
  }
  marlin::Call(document.Get(), L"Close", {Variant(0)});

  const ToolRun run = RunTool("content \"" + signedCopy + "\"", "", 60000);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Content length:   " + std::to_string(length) + " bytes"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Content SHA-1:    " + expected), std::string::npos) << run.out;

  const struct {
    const char* name;
    std::string arguments;
    long exitCode;
    const char* message;
  } failures[] = {
      {"missing document", "content \"" + folder_.File("none.doc") + "\"", 2, "none.doc"},
      {"no document", "content", 1, "Usage:"},
      {"verify without documents", "verify --json", 1, "Usage:"},
      {"unknown option", "verify --fast x.doc", 1, "Usage:"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    const ToolRun failed = RunTool(f.arguments, "", 60000);
    EXPECT_EQ(failed.exitCode, f.exitCode) << failed.err;
    EXPECT_NE(failed.err.find(f.message), std::string::npos) << failed.err;
  }
}

}  // namespace
