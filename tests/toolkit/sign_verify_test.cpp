// The exported Sign and Verify: content signed with a signature file, checked again, and the blocks
// they hand back.
#include "CapiTestSupport.h"
#include "MarlinTk.h"
#include "TempDir.h"
#include "TestImage.h"
#include "VectorImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using marlin_testing::MakeImageBlob;
using marlin_testing::Sha1;
using marlin_testing::ToHex;
using Bytes = std::vector<uint8_t>;

// A movable global memory block owned by the test.
class Block {
 public:
  // A movable block of size 0 is allocated as discarded and has no memory to lock, so empty
  // contents still get one byte.
  explicit Block(const Bytes& contents)
      : h_(GlobalAlloc(GMEM_MOVEABLE, contents.size() ? contents.size() : 1)) {
    void* p = GlobalLock(h_);
    if (!contents.empty()) std::memcpy(p, contents.data(), contents.size());
    GlobalUnlock(h_);
  }
  ~Block() { GlobalFree(h_); }
  // A copy would free the same handle a second time.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  HGLOBAL get() const { return h_; }
  // Takes the handle a function returned for this block.
  void Update(HGLOBAL h) {
    // A null handle means that the call failed; the old handle is then kept, so the destructor
    // still has the right block to free.
    if (h) h_ = h;
  }
  Bytes Contents() const {
    // The whole block is copied, which can be longer than the data a function put in it. An empty
    // Block gives one byte.
    const SIZE_T size = GlobalSize(h_);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(h_));
    Bytes bytes(p, p + size);
    GlobalUnlock(h_);
    return bytes;
  }

 private:
  HGLOBAL h_;
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

const char kSuffix[] = "MarlinControl";

class SignAndVerify : public ::testing::Test {
 protected:
  // Runs once before the first test, and the tests share what it makes. COM and the image class
  // come first, because SaveFile creates images through them and writes into dir_.
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dir_ = new marlin_testing::ScopedTempDir;
    imageClass_ = new marlin_testing::ScopedTestImageClass;
    // The signature files hold real vector images, created through the registered components.
    IVekPersistMem* image = marlin_testing::NewVectorImage();
    ASSERT_NE(image, nullptr) << "VekVecImage is not registered";
    // These bytes are what Verify is later expected to hand back as the signer's image.
    image_ = new Bytes(marlin_testing::SavedBytes(image));
    image->Release();
    SaveFile("jane.gly", true);
    SaveFile("no-identity.gly", false);
  }
  static void TearDownTestSuite() {
    // The image class goes before COM is shut down. The static pointers start out null, so
    // deleting them is harmless even if the setup stopped early.
    delete image_;
    delete imageClass_;
    delete dir_;
    CoUninitialize();
  }

  // The same name goes into the file and the certificate, because Verify rejects a token whose
  // name differs from the certificate's. The function returns void because gtest's ASSERT macros
  // need that.
  static void SaveFile(const char* name, bool withIdentity, const char* userName = "Jane Doe") {
    VekGLYFile file;
    file.SetUserName(userName);
    IVekPersistMem* image = marlin_testing::NewVectorImage();
    file.SetImage(image);
    image->Release();
    SYSTEMTIME now;
    GetSystemTime(&now);
    SYSTEMTIME later = now;
    later.wYear += 5;
    if (withIdentity) {
      ASSERT_EQ(file.m_pDigId->CreateSelfSigned(userName, now, later), MTK_OK);
    }
    ASSERT_EQ(file.Save(dir_->File(name).c_str(), "secret", ""), MTK_OK);
  }

  static std::string Path(const char* name = "jane.gly") { return dir_->File(name); }

  // Signs `content` and returns the token's bytes (only the token's own length).
  static Bytes SignContent(const Bytes& content, const char* suffix = kSuffix,
                           const char* file = "jane.gly") {
    Block token({});
    Block document(content);
    LONG result = 1;
    // Sign may return a different handle from the one it was given, so the Block takes over the
    // result before its contents are read.
    token.Update(Sign(token.get(), suffix, Path(file).c_str(), "secret", document.get(),
                      static_cast<LONG>(content.size()), &result));
    EXPECT_EQ(result, MTK_OK);
    Bytes bytes = token.Contents();
    // Bytes 4 to 7 hold, low byte first, the number of bytes after the 8-byte header. A stored
    // length of 520 means a token of 528 bytes, and anything behind that in the block is cut off.
    const uint32_t stored = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24);
    bytes.resize(stored + 8);
    return bytes;
  }

  static marlin_testing::ScopedTempDir* dir_;
  static marlin_testing::ScopedTestImageClass* imageClass_;
  static Bytes* image_;
};

marlin_testing::ScopedTempDir* SignAndVerify::dir_;
marlin_testing::ScopedTestImageClass* SignAndVerify::imageClass_;
Bytes* SignAndVerify::image_;

// The blocks behind these results are freed when VerifyContent returns, so returned is fit for
// comparing with null and must not be locked. The byte vectors are copies and stay valid.
struct VerifyOutput {
  LONG result = 1;
  HGLOBAL returned = nullptr;
  Bytes image, name, certificate;
};

VerifyOutput VerifyContent(const Bytes& token, const Bytes& content, const char* suffix = kSuffix,
                           LONG length = -1) {
  // The three outputs start with different fillers, so a test can tell a block that was
  // overwritten from one left as it was.
  Block image(Bytes(16, 0x11)), name(Bytes(16, 0x22)), certificate(Bytes(16, 0x33));
  Block tokenBlock(token), document(content);
  VerifyOutput out;
  out.returned =
      Verify(image.get(), name.get(), certificate.get(), tokenBlock.get(), suffix, document.get(),
             length < 0 ? static_cast<LONG>(content.size()) : length, &out.result);
  // The returned handle replaces the image block. The name and certificate are read through their
  // original handles, so Verify has to keep those valid when it resizes the blocks.
  image.Update(out.returned);
  out.image = image.Contents();
  out.name = name.Contents();
  out.certificate = certificate.Contents();
  return out;
}

TEST_F(SignAndVerify, SignedContentVerifies) {
  const Bytes content = Text("The quick brown fox jumps over the lazy dog.");
  const time_t before = std::time(nullptr);
  const Bytes token = SignContent(content);
  const time_t after = std::time(nullptr);

  const VerifyOutput out = VerifyContent(token, content);
  ASSERT_EQ(out.result, MTK_OK);
  EXPECT_NE(out.returned, nullptr);
  EXPECT_EQ(out.image, *image_);

  // Name block: the name, its terminator, the signing time, a zero byte.
  ASSERT_EQ(out.name.size(), 9u + 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.name.data())), "Jane Doe");
  uint32_t signedAt;
  // Copied with memcpy because offset 9 is not aligned for a 32-bit read.
  std::memcpy(&signedAt, &out.name[9], 4);
  // The stored time has whole seconds, and one second of slack on either side allows for rounding
  // between the two clocks.
  EXPECT_GE(static_cast<time_t>(signedAt), before - 1);
  EXPECT_LE(static_cast<time_t>(signedAt), after + 1);
  EXPECT_EQ(out.name[13], 0);

  // Certificate summary: thumbprint, two dates, grouped serial, issuer, subject.
  const Bytes& c = out.certificate;
  // 28 bytes are the 20-byte thumbprint and two 4-byte dates; 40 are the serial text with its
  // terminator.
  ASSERT_GT(c.size(), 28u + 40);
  const std::string serial(reinterpret_cast<const char*>(&c[28]));
  // 32 hexadecimal digits in eight groups of four, with seven spaces between them, make 39
  // characters. The spaces stand at indexes 4, 9 and so on up to 34.
  EXPECT_EQ(serial.size(), 39u);
  for (size_t i = 0; i < serial.size(); ++i) {
    if (i % 5 == 4)
      EXPECT_EQ(serial[i], ' ') << i;
    else
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(serial[i])) && !std::islower(serial[i]))
          << i;
  }
  const std::string issuer(reinterpret_cast<const char*>(&c[28 + 40]));
  const std::string subject(reinterpret_cast<const char*>(&c[28 + 40 + issuer.size() + 1]));
  EXPECT_EQ(issuer, "CN=Jane Doe");
  EXPECT_EQ(subject, "CN=Jane Doe");
  // "CN=Jane Doe" takes 12 bytes with its terminator, once for the issuer and once for the
  // subject, so the summary is 92 bytes long.
  EXPECT_EQ(c.size(), 28u + 40 + 12 + 12);
  uint32_t notBefore, notAfter;
  std::memcpy(&notBefore, &c[20], 4);
  std::memcpy(&notAfter, &c[24], 4);
  // Five calendar years are usually 1826 or 1827 days, depending on the leap days, against 1826.25
  // here; hence the tolerance of two days.
  EXPECT_NEAR(static_cast<double>(notAfter - notBefore), 5 * 365.25 * 86400, 2 * 86400);

  // The thumbprint is the SHA-1 of the certificate the token carries.
  VekGLYFile file;
  ASSERT_EQ(file.Open(Path().c_str(), "secret", ""), MTK_OK);
  BYTE thumb[20];
  DWORD length = sizeof thumb;
  ASSERT_EQ(file.m_pDigId->GetCertThumbprint(thumb, &length, 32), MTK_OK);
  EXPECT_EQ(Bytes(c.begin(), c.begin() + 20), Bytes(thumb, thumb + 20));
}

TEST_F(SignAndVerify, ChangedContentOrSuffixIsNotAuthentic) {
  const Bytes content = Text("Pay the bearer 100 euros.");
  const Bytes token = SignContent(content);
  Bytes changed = content;
  // Index 15 is the "1" of "100", so the amount becomes 900 while the length stays the same.
  changed[15] = '9';
  for (const VerifyOutput& out :
       {VerifyContent(token, changed), VerifyContent(token, content, "OtherControl")}) {
    // The digest and the suffix both go into the key text, so either change gives a key that does
    // not open the token. The test accepts either code for that.
    EXPECT_TRUE(out.result == MTK_E_BADPASSWORD || out.result == MTK_E_CORRUPT) << out.result;
    EXPECT_EQ(out.returned, nullptr);
    // A rejected token leaves no identity to display: the image block is filled with 0xFF and the
    // other two with zeros, at their old size of 16 bytes.
    EXPECT_EQ(out.image, Bytes(16, 0xFF));
    EXPECT_EQ(out.name, Bytes(16, 0));
    EXPECT_EQ(out.certificate, Bytes(16, 0));
  }
}

TEST_F(SignAndVerify, OnlyTheFirst250CharactersOfTheSuffixCount) {
  const std::string longSuffix = std::string(250, 'S') + "first tail";
  // The two suffixes first differ at character 251, so they give the same key text.
  const std::string otherTail = std::string(250, 'S') + "other tail";
  const Bytes content = Text("content");
  const Bytes token = SignContent(content, longSuffix.c_str());
  EXPECT_EQ(VerifyContent(token, content, otherTail.c_str()).result, MTK_OK);
  // 249 characters is one short of the limit, so the key text differs; this shows that the 250th
  // character still counts.
  EXPECT_NE(VerifyContent(token, content, std::string(249, 'S').c_str()).result, MTK_OK);
}

// A token that opens with the content's key text but whose signature was made over other content.
TEST_F(SignAndVerify, SignatureOverOtherContentDoesNotVerify) {
  const Bytes content = Text("what the reader sees");
  VekGLYFile file;
  ASSERT_EQ(file.Open(Path().c_str(), "secret", ""), MTK_OK);
  VekDigest other;
  ASSERT_EQ(other.Create(32), MTK_OK);
  ASSERT_EQ(other.Hash(reinterpret_cast<const BYTE*>("what was signed"), 15), MTK_OK);
  VekToken token;
  // The signature is genuine and made with Jane's identity, but over the digest of other text.
  ASSERT_EQ(file.m_pDigId->Sign(other, *token.m_pDigSig), MTK_OK);
  ASSERT_EQ(token.m_pImage->SetObject(image_->data()), MTK_OK);
  // The name matches the certificate, which leaves the signature as the reason for the refusal.
  token.SetUserName("Jane Doe");
  std::string key;
  for (uint8_t b : Sha1(content.data(), content.size())) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", b);
    key += hex;
  }
  key += kSuffix;
  // GetTokenLen gives a size to allocate, and GetToken then sets length to what it wrote; the
  // block is cut to that.
  DWORD length = 0;
  ASSERT_EQ(token.GetTokenLen(&length), MTK_OK);
  Bytes block(length);
  ASSERT_EQ(token.GetToken(key.c_str(), block.data(), &length), MTK_OK);
  block.resize(length);

  const VerifyOutput out = VerifyContent(block, content);
  // The token opens with this key text, so the failure comes from a later check and has a
  // different code from a wrong key.
  EXPECT_EQ(out.result, MTK_E_FAILED);
  EXPECT_EQ(out.image, Bytes(16, 0xFF));
}

TEST_F(SignAndVerify, SignFailures) {
  const Bytes content = Text("content");
  Block document(content), token(Bytes(4, 0xAB));
  LONG result = 1;
  struct Case {
    const char* name;
    HGLOBAL token;
    const char* path;
    const char* password;
    HGLOBAL document;
    LONG length;
    LONG expected;
  };
  const std::string jane = Path(), noIdentity = Path("no-identity.gly"), missing = Path("x.gly");
  // Each row spoils one argument and leaves the others usable, so the expected code belongs to
  // that argument. The content is 7 bytes long, which makes 4096 reach past its block.
  for (const Case& c : {
           Case{"wrong password", token.get(), jane.c_str(), "wrong", document.get(), 7, -8},
           Case{"missing file", token.get(), missing.c_str(), "secret", document.get(), 7, -5},
           Case{"file without identity", token.get(), noIdentity.c_str(), "secret", document.get(),
                7, -1},
           Case{"null document", token.get(), jane.c_str(), "secret", nullptr, 7, -14},
           Case{"null token", nullptr, jane.c_str(), "secret", document.get(), 7, -14},
           Case{"null path", token.get(), nullptr, "secret", document.get(), 7, -3},
           Case{"null password", token.get(), jane.c_str(), nullptr, document.get(), 7, -3},
           Case{"zero length", token.get(), jane.c_str(), "secret", document.get(), 0, -3},
           Case{"length past the block", token.get(), jane.c_str(), "secret", document.get(), 4096,
                -3},
       }) {
    // Reset for each row, so a code left by the previous row cannot satisfy this one.
    result = 1;
    EXPECT_EQ(Sign(c.token, kSuffix, c.path, c.password, c.document, c.length, &result), nullptr)
        << c.name;
    EXPECT_EQ(result, c.expected) << c.name;
  }
  // A null suffix is tried apart from the table, because the rows have no field for the suffix.
  EXPECT_EQ(Sign(token.get(), nullptr, jane.c_str(), "secret", document.get(), 7, &result),
            nullptr);
  EXPECT_EQ(result, -3);
  EXPECT_EQ(token.Contents(), Bytes(4, 0xAB)) << "a failed Sign leaves the token block alone";
  EXPECT_EQ(Sign(token.get(), kSuffix, jane.c_str(), "secret", document.get(), 7, nullptr),
            nullptr);
  EXPECT_EQ(token.Contents(), Bytes(4, 0xAB)) << "no result pointer: nothing is done";
}

// The key text that seals a token for `content`, as the signer forms it: the digest in upper-case
// hexadecimal, then the suffix.
std::string KeyTextOf(const Bytes& content, const char* suffix = kSuffix) {
  std::string hex = ToHex(Sha1(content.data(), content.size()));
  // The key text is compared by its bytes, so lower-case digits would give another key. The cast
  // to unsigned char keeps toupper's argument in its valid range.
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex + suffix;
}

// Opens a token with the content's key text, lets `edit` change it, and seals it again with the
// same key text: what anyone holding the signed document can do.
Bytes Resealed(const Bytes& token, const Bytes& content,
               const std::function<void(VekToken&)>& edit) {
  const std::string key = KeyTextOf(content);
  VekToken opened;
  // EXPECT is used here because the function returns a value, which gtest's ASSERT macros do not
  // allow.
  EXPECT_EQ(opened.SetToken(key.c_str(), token.data(), static_cast<DWORD>(token.size())), MTK_OK);
  edit(opened);
  // The length is asked for after the edit, since a new name or new flags can change the token's
  // size.
  DWORD length = 0;
  EXPECT_EQ(opened.GetTokenLen(&length), MTK_OK);
  Bytes block(length);
  EXPECT_EQ(opened.GetToken(key.c_str(), block.data(), &length), MTK_OK);
  block.resize(length);
  return block;
}

TEST_F(SignAndVerify, ResealedTokenVerifiesOnlyWithTheCertificatesName) {
  const Bytes content = Text("I owe Alice nothing.");
  const Bytes token = SignContent(content);
  // This is the control for the cases below: with an edit that does nothing the token still
  // verifies, so the later refusals come from the changed name.
  EXPECT_EQ(VerifyContent(Resealed(token, content, [](VekToken&) {}), content).result, MTK_OK)
      << "resealing as it was changes nothing";

  const VerifyOutput relabelled = VerifyContent(
      Resealed(token, content, [](VekToken& t) { t.SetUserName("Mallory Forger"); }), content);
  EXPECT_EQ(relabelled.result, MTK_E_FAILED);
  EXPECT_EQ(relabelled.returned, nullptr);
  EXPECT_EQ(relabelled.image, Bytes(16, 0xFF));
  EXPECT_EQ(relabelled.name, Bytes(16, 0));

  // Near misses: a trailing space, other letter case, an empty name and the certificate's prefixed
  // form. The match is exact and against the bare name.
  for (const char* name : {"Jane Doe ", "jane doe", "", "CN=Jane Doe"}) {
    const Bytes edited = Resealed(token, content, [&](VekToken& t) { t.SetUserName(name); });
    EXPECT_EQ(VerifyContent(edited, content).result, MTK_E_FAILED) << '"' << name << '"';
  }
}

// Sign always seals. A token in the clear opens under any content and proves nothing: Verify
// takes it as changed content, while the token class still reads it.
TEST_F(SignAndVerify, TokenInTheClearIsNotAuthentic) {
  const Bytes content = Text("content in the clear");
  const Bytes clear = Resealed(SignContent(content), content, [](VekToken& t) {
    VekToken::VekTokenParams params;
    // The current parameters are read first, so that clearing wFlags leaves the other fields as
    // they were.
    t.GetParams(&params);
    params.wFlags = 0;
    t.SetParams(&params);
  });
  ASSERT_GT(clear.size(), 8u);
  ASSERT_EQ(clear[3], 0x00) << "stored in the clear";
  const VerifyOutput out = VerifyContent(clear, content);
  EXPECT_EQ(out.result, MTK_E_BADPASSWORD);
  EXPECT_EQ(out.returned, nullptr);
  EXPECT_EQ(out.image, Bytes(16, 0xFF));
  VekToken read;
  // A token in the clear needs no key to be read, so an arbitrary text is accepted here.
  EXPECT_EQ(read.SetToken("any key", clear.data(), static_cast<DWORD>(clear.size())), MTK_OK);
}

TEST_F(SignAndVerify, SealedLengthThatIsNotWholeBlocksIsCorrupt) {
  const Bytes content = Text("content");
  const Bytes token = SignContent(content);
  const uint32_t stored = token[4] | (token[5] << 8) | (token[6] << 16) | (token[7] << 24);
  for (uint32_t extra = 1; extra < 8; ++extra) {
    // One 8-byte block is taken off and 1 to 7 bytes are put back. With a stored length of 520
    // this gives 513 to 519; adding 8 would restore the whole length.
    const uint32_t length = stored - 8 + extra;
    Bytes cut(token.begin(), token.begin() + 8 + length);
    // The header is rewritten to agree with the shortened data, so the uneven length is the fault
    // that Verify meets and not a mismatch with the block's size.
    for (int i = 0; i < 4; ++i) cut[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    EXPECT_EQ(VerifyContent(cut, content).result, MTK_E_CORRUPT) << "L % 8 = " << extra;
  }
}

// A name outside ASCII travels in the certificate as a UTF8String and still matches the token's
// name in the ANSI code page.
TEST_F(SignAndVerify, NameOutsideAsciiVerifies) {
  char zoe[16] = {};
  // The bytes for this name depend on the machine's code page, so they are converted at run time.
  // The length of -1 makes the conversion include the terminator.
  ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, L"Zo\u00EB", -1, zoe, sizeof zoe, nullptr, nullptr), 0);
  SaveFile("zoe.gly", true, zoe);
  const Bytes content = Text("signed by Zoe");
  const VerifyOutput out = VerifyContent(SignContent(content, kSuffix, "zoe.gly"), content);
  ASSERT_EQ(out.result, MTK_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(out.name.data()), zoe);
}

// Whether `needle` stands in a free block of any of the process's heaps.
bool InFreedHeapMemory(const char* needle, size_t length) {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  bool found = false;
  for (DWORD h = 0; h < count && h < 64 && !found; ++h) {
    // The lock keeps other threads from changing the heap during the walk. Code inside the loop
    // must not allocate or free, because this thread could still change the heap it is walking.
    if (!HeapLock(heaps[h])) continue;
    // A zeroed entry, with lpData null, tells HeapWalk to start from the beginning.
    PROCESS_HEAP_ENTRY entry = {};
    while (!found && HeapWalk(heaps[h], &entry)) {
      // An entry with none of these flags is a free block whose memory can be read; uncommitted
      // ranges must be skipped, as touching them would fault.
      if (entry.wFlags &
          (PROCESS_HEAP_ENTRY_BUSY | PROCESS_HEAP_REGION | PROCESS_HEAP_UNCOMMITTED_RANGE))
        continue;
      const char* data = static_cast<const char*>(entry.lpData);
      // Finding the text ends both loops through found, and the heap is still unlocked on the way
      // out.
      found = entry.cbData >= length && std::search(data, data + entry.cbData, needle,
                                                    needle + length) != data + entry.cbData;
    }
    HeapUnlock(heaps[h]);
  }
  return found;
}

// The key text opens the token's plain bytes: what the toolkit freed must not hold it.
TEST_F(SignAndVerify, KeyTextIsNotLeftInFreedMemory) {
  const Bytes content = Text("content whose key text must not linger");
  const Bytes token = SignContent(content);
  // Both Sign and Verify have formed the key text by now, so the search below covers what either
  // of them released.
  ASSERT_EQ(VerifyContent(token, content).result, MTK_OK);
  // The digest's hexadecimal text, built without the heap; a freed block's first bytes are the
  // heap's own, so the tail of the digest text is what is looked for.
  const std::vector<uint8_t> digest = Sha1(content.data(), content.size());
  char hex[41] = {};
  // The size of 3 leaves room for two digits and a terminator, which the next pair overwrites; the
  // last terminator lands at index 40.
  for (size_t i = 0; i < 20; ++i) std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
  EXPECT_FALSE(InFreedHeapMemory(hex + 20, 20));
}

TEST_F(SignAndVerify, VerifyArgumentChecks) {
  const Bytes content = Text("content");
  const Bytes token = SignContent(content);
  // The content is 7 bytes long, so a length of 0 and one of 100 are both refused with the same
  // code as a null suffix.
  EXPECT_EQ(VerifyContent(token, content, kSuffix, 0).result, MTK_E_NULLARG);
  EXPECT_EQ(VerifyContent(token, content, kSuffix, 100).result, MTK_E_NULLARG) << "past the block";
  EXPECT_EQ(VerifyContent(token, content, nullptr).result, MTK_E_NULLARG);
  // A bare 8-byte header whose second byte is 0x06, where a token made by Sign has 0x05, is
  // refused for its version.
  EXPECT_EQ(VerifyContent(Bytes{0x00, 0x06, 0, 0, 0, 0, 0, 0}, content).result, MTK_E_BADVERSION);

  Block image({}), name({}), tokenBlock(token), document(content);
  LONG result = 1;
  EXPECT_EQ(Verify(image.get(), name.get(), nullptr, tokenBlock.get(), kSuffix, document.get(), 7,
                   &result),
            nullptr);
  EXPECT_EQ(result, MTK_E_NOHANDLE);
  // Without a result pointer the call must return null, so it does not matter that the name block
  // also stands in for the certificate.
  EXPECT_EQ(Verify(image.get(), name.get(), name.get(), tokenBlock.get(), kSuffix, document.get(),
                   7, nullptr),
            nullptr);
}

TEST_F(SignAndVerify, TokenIsSealedAndCarriesItsOwnLength) {
  const Bytes content(100000, 0x42);
  const Bytes token = SignContent(content);
  EXPECT_EQ(token[0], 0x00);
  EXPECT_EQ(token[1], 0x05);
  // Byte 3 tells the two forms apart: 0x08 here, and 0x00 in the token stored in the clear above.
  EXPECT_EQ(token[3], 0x08) << "sealed";
  EXPECT_EQ(std::search(token.begin(), token.end(), "Jane", "Jane" + 4), token.end());
  EXPECT_EQ(VerifyContent(token, content).result, MTK_OK);
}

}  // namespace
