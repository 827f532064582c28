// VekGLYFile: the signature file's bytes, its password protection, and every failure code.
#include "CapiTestSupport.h"
#include "ByteBuilder.h"
#include "MarlinTk.h"
#include "ResultText.h"
#include "ScopedTimeZone.h"
#include "TempDir.h"
#include "TestImage.h"
#include "VectorImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using marlin_testing::CLSID_TestImage;
using marlin_testing::LiveTestImages;
using marlin_testing::MakeImageBlob;
using marlin_testing::Md5;
using marlin_testing::NewTestImage;
using marlin_testing::ReadFileBytes;
using marlin_testing::SavedBytes;
using marlin_testing::WriteFileBytes;
using namespace marlin_testing;  // byte builders
using Bytes = std::vector<uint8_t>;

// The bitmap image class identifier, which the test images stand in for, as a file stores it,
// written out by hand.
const Bytes kImageClassBytes = {0xa6, 0x25, 0x96, 0x6a, 0x9a, 0x76, 0xec, 0x42,
                                0x82, 0x19, 0x20, 0x70, 0x57, 0x30, 0x23, 0xeb};

// Recomputes the digest of a clear file after a test changed its body.
void RedigestClear(Bytes& file) {
  // The digest occupies bytes 8 to 23 and covers everything from byte 24 to the end of the file,
  // so a change to the 8-byte prefix alone needs no new digest. The file must hold at least 24
  // bytes, or the subtraction wraps around.
  const Bytes digest = Md5(file.data() + 24, file.size() - 24);
  std::copy(digest.begin(), digest.end(), file.begin() + 8);
}

// Gives a test its own directory, the UTC time zone, a registered image class and a count of live
// images, while the costly certificate is made once per suite and shared. Tests build a file with
// MakeFile, write it with Saved and then either compare the raw bytes or read them back through a
// new VekGLYFile.
class SignatureFile : public ::testing::Test {
 protected:
  // Runs once for each suite, the parameterised ones included, so the identity is exported again
  // for each. COM must be up before images are created. A failed ASSERT here only leaves this
  // function.
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    identity_ = new Bytes;
    VekDigId jane;
    SYSTEMTIME now;
    GetSystemTime(&now);
    ASSERT_EQ(jane.CreateSelfSigned("Jane Doe", now, now), MTK_OK);
    DWORD length = 0;
    // The first call asks for the size alone, and GetObjectA then fills a buffer of exactly that
    // length. These exported bytes are what SetObject takes in MakeFile and what the identity
    // element is compared with.
    ASSERT_EQ(jane.GetObjLen(&length), MTK_OK);
    identity_->resize(length);
    ASSERT_EQ(jane.GetObjectA(identity_->data(), &length), MTK_OK);
  }
  static void TearDownTestSuite() {
    delete identity_;
    CoUninitialize();
  }

  // Without the registered class or the directory the later failures would be misleading, so both
  // are checked first. The image count is taken before the test creates any image and serves as
  // the baseline for TearDown.
  void SetUp() override {
    ASSERT_TRUE(imageClass_.Registered());
    ASSERT_FALSE(dir_.Path().empty());
    liveImages_ = LiveTestImages();
  }
  // The locals of a test body are destroyed before TearDown runs, so by now its files and readers
  // must have dropped their image references. A count above the baseline means one Release too
  // few, a count below it one too many.
  void TearDown() override {
    EXPECT_EQ(LiveTestImages(), liveImages_) << "image references leaked";
  }

  // A file object with a name, an image and (unless told otherwise) Jane's identity.
  std::unique_ptr<VekGLYFile> MakeFile(const Bytes& imageBlob, WORD flags, bool withIdentity = true,
                                       ULONG sizeMaxSlack = 0) {
    // The checks in this helper are EXPECT and not ASSERT because it returns a value, and a fatal
    // ASSERT works only in functions returning void.
    auto file = std::make_unique<VekGLYFile>();
    EXPECT_EQ(file->SetUserName("Jane Doe"), MTK_OK);
    IVekPersistMem* image = NewTestImage(imageBlob, marlin_testing::kFailNothing, sizeMaxSlack);
    EXPECT_EQ(file->SetImage(image), MTK_OK);
    // The file holds its own reference after SetImage, so the one from NewTestImage is given up
    // here. Without this the leak check in TearDown would fail.
    image->Release();
    VekGLYFile::VekGLYFileParams params;
    // Flags 0 save in clear and 0x0800 saves protected. The fixed time and the extra word 0x1234
    // let the format test predict these header bytes exactly.
    params.wFlags = flags;
    params.stTime = MakeSystemTime(2026, 12, 13, 10, 0, 0);
    params.wExtra = 0x1234;
    EXPECT_EQ(file->SetParams(&params), MTK_OK);
    if (withIdentity) {
      // Without this step the file has no identity, and Save leaves its element out. Tests that
      // need a fixed file size rely on that.
      EXPECT_EQ(file->m_pDigId->SetObject(identity_->data()), MTK_OK);
    }
    return file;
  }

  // Saving twice under the default name replaces the first file, so tests that compare two files
  // pass different names. A failed Save is reported but the path is still returned.
  std::string Saved(VekGLYFile& file, const char* password, const char* name = "jane.gly",
                    const char* id = "") {
    const std::string path = dir_.File(name);
    EXPECT_EQ(file.Save(path.c_str(), password, id), MTK_OK);
    return path;
  }

  static Bytes* identity_;
  marlin_testing::ScopedTempDir dir_;
  // Pins the local zone so that the time stored in the file does not depend on the machine: 10:00
  // on 2026-12-13 must come out as 1797156000.
  marlin_testing::ScopedTimeZone zone_{"UTC0"};

 private:
  marlin_testing::ScopedTestImageClass imageClass_;
  long liveImages_ = 0;
};

Bytes* SignatureFile::identity_;

// ---------------------------------------------------------------------------------------------
// Format

struct ClearCase {
  const char* name;
  // With a slack of 10 the stored length grows from 126 to 136 and the file from 134 to 144 bytes,
  // while the length in the image element stays 68.
  ULONG sizeMaxSlack;  // GetSizeMax above what Save writes: zeros follow the end marker
};

class ClearSignatureFile : public SignatureFile, public ::testing::WithParamInterface<ClearCase> {};

// Builds the expected file field by field, without the code under test, so a reader and writer
// that are wrong in the same way cannot hide each other. No identity is used, because its bytes
// differ from run to run.
TEST_P(ClearSignatureFile, BytesAreExactlyTheFormat) {
  const Bytes image = MakeImageBlob(1, 20, 0x40);
  auto file = MakeFile(image, 0, false, GetParam().sizeMaxSlack);
  const Bytes written = ReadFileBytes(Saved(*file, "unused"));

  Bytes expected;
  PutU16(expected, 0x0500);  // magic
  PutU16(expected, 0);       // flags: clear
  // The stored length leaves out the 8-byte prefix. Digest 16, fixed header 16, strings 1 + 9,
  // image element 8 + 16 + 52 and end marker 8 make 126.
  PutU32(expected, 126 + GetParam().sizeMaxSlack);
  expected.resize(24, 0);    // digest, filled in below
  PutU16(expected, 0x0500);  // check value
  PutU16(expected, 0);
  PutU32(expected, 1797156000);  // 2026-12-13 10:00:00 UTC
  PutU16(expected, 0x1234);      // extra word
  PutU16(expected, 0);
  // String lengths count the terminator, so the empty id has length 1 and takes one byte at offset
  // 40. The name's nine bytes follow at 41 to 49, which puts the first element at 50.
  PutU16(expected, 1);  // I + 1
  PutU16(expected, 9);  // N + 1
  AppendText(expected, "");
  AppendText(expected, "Jane Doe");
  PutU32(expected, 6);  // TAG_IMAGE
  // The element length covers the 16-byte class identifier and the 52 image bytes, but not the tag
  // and length words themselves.
  PutU32(expected, 16 + 52);
  Append(expected, kImageClassBytes);
  Append(expected, image);
  PutU32(expected, 0xFFFFFFFFu);
  PutU32(expected, 0);
  // The slack zeros lie inside the stored length and under the digest, so they must be appended
  // before the digest is computed.
  expected.resize(expected.size() + GetParam().sizeMaxSlack, 0);
  RedigestClear(expected);

  EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ClearSignatureFile,
                         ::testing::Values(ClearCase{"ExactImageSize", 0},
                                           ClearCase{"ImageSmallerThanItsBound", 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignatureFile, IdentityElementFollowsTheImage) {
  const Bytes image = MakeImageBlob(1, 20);
  auto file = MakeFile(image, 0);
  const Bytes written = ReadFileBytes(Saved(*file, "unused"));
  // The header and strings end at 50, then come 8 bytes of tag and length, the 16-byte class and
  // the image. With this 52-byte image the identity element starts at 126.
  const size_t identityElement = 50 + 8 + 16 + image.size();
  // Fatal on purpose: the reads and iterators below would run past the vector if the file were
  // shorter.
  ASSERT_GE(written.size(), identityElement + 8 + identity_->size() + 8);
  EXPECT_EQ(GetU32(written, identityElement), 0x300u);
  EXPECT_EQ(GetU32(written, identityElement + 4), identity_->size());
  EXPECT_EQ(Bytes(written.begin() + identityElement + 8,
                  written.begin() + identityElement + 8 + identity_->size()),
            *identity_);
  // The first 74 bytes run up to the image data. One 8 is the tag and length of the identity
  // element, the other is the end marker.
  EXPECT_EQ(written.size(), 8 + 74 + image.size() + 8 + identity_->size());
}

TEST_F(SignatureFile, ProtectedFileLength) {
  const Bytes image = MakeImageBlob(1, 100 - 32);  // a 100-byte image
  auto file = MakeFile(image, 0x0800);
  const Bytes written = ReadFileBytes(Saved(*file, "secret"));
  const size_t d = identity_->size();
  // The clear layout is 74 + 100 + (8 + d) + 8 bytes, and the last subtraction removes the prefix,
  // which is not encrypted. That leaves 182 + d.
  const size_t plainBody = 74 + 8 + 100 + 8 + d - 8;
  // Padding always adds at least one byte: a body of 182 bytes is stored as 184, but one of 184
  // becomes 192, not 184.
  const size_t stored = (plainBody / 8 + 1) * 8;  // the next multiple of 8 above
  EXPECT_EQ(written.size(), 8 + stored);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 6),
            (Bytes{0x00, 0x05, 0x00, 0x08, static_cast<uint8_t>(stored),
                   static_cast<uint8_t>(stored >> 8)}));
  // The comparison above covers only the low two bytes of the length. This one covers the full
  // 32-bit field.
  EXPECT_EQ(GetU32(written, 4), stored);
  VekGLYFile reader;
  const std::string path = dir_.File("jane.gly");
  EXPECT_EQ(reader.HasPassword(path.c_str()), 1);
  EXPECT_EQ(reader.HasId(path.c_str()), 0);
  EXPECT_EQ(std::search(written.begin(), written.end(), "Jane", "Jane" + 4), written.end())
      << "the name is not readable in a protected file";
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST_F(SignatureFile, RightPasswordRestoresEverything) {
  // A real vector image, recreated by its class identifier when the file is read.
  IVekPersistMem* vector = marlin_testing::NewVectorImage();
  ASSERT_NE(vector, nullptr) << "VekVecImage is not registered";
  const Bytes image = SavedBytes(vector);
  auto file = MakeFile(MakeImageBlob(1, 1), 0x0800);
  // Replaces the test image that MakeFile set. The file drops its reference to the old one and
  // takes its own to the vector image.
  ASSERT_EQ(file->SetImage(vector), MTK_OK);
  vector->Release();
  VekGLYFile::VekGLYFileParams params;
  // The flags are not set because a new VekGLYFileParams already carries 0x0800, so this SetParams
  // keeps the file protected.
  params.stTime = MakeSystemTime(2026, 7, 1, 23, 59, 58);
  params.wExtra = 0xBEEF;
  file->SetParams(&params);
  const std::string path = Saved(*file, "secret");

  VekGLYFile reader;
  ASSERT_EQ(reader.Open(path.c_str(), "secret", ""), MTK_OK);
  char name[64];
  ASSERT_EQ(reader.GetUserNameA(name, sizeof name), MTK_OK);
  EXPECT_STREQ(name, "Jane Doe");
  // The length includes the terminator: eight characters and a zero.
  EXPECT_EQ(reader.GetUserNameLen(), 9u);
  VekGLYFile::VekGLYFileParams read;
  ASSERT_EQ(reader.GetParams(&read), MTK_OK);
  EXPECT_EQ(read.wFlags, 0x0800);
  EXPECT_EQ(read.wExtra, 0xBEEF);
  EXPECT_EQ(read.stTime.wYear, 2026);
  EXPECT_EQ(read.stTime.wMonth, 7);
  EXPECT_EQ(read.stTime.wDay, 1);
  EXPECT_EQ(read.stTime.wHour, 23);
  EXPECT_EQ(read.stTime.wMinute, 59);
  EXPECT_EQ(read.stTime.wSecond, 58);

  IUnknown* loaded = nullptr;
  // GetImage hands out a reference of its own, which the Release below gives back. Saving the
  // loaded object again must yield the bytes the original produced.
  ASSERT_EQ(reader.GetImage(IID_IVekVecImage, reinterpret_cast<void**>(&loaded)), MTK_OK);
  EXPECT_EQ(SavedBytes(loaded), image);
  loaded->Release();

  char subject[64];
  ASSERT_EQ(reader.m_pDigId->GetCertSubject(subject, sizeof subject), MTK_OK);
  EXPECT_STREQ(subject, "CN=Jane Doe");
  // Reading the subject proves only that the certificate survived. Signing a digest and verifying
  // it shows that the restored identity can also use its private key.
  VekDigest digest;
  ASSERT_EQ(digest.Create(32), MTK_OK);
  ASSERT_EQ(digest.Hash(reinterpret_cast<const BYTE*>("content"), 7), MTK_OK);
  VekDigSig signature;
  ASSERT_EQ(reader.m_pDigId->Sign(digest, signature), MTK_OK);
  EXPECT_EQ(signature.Verify(digest), MTK_OK);
}

TEST_F(SignatureFile, WrongPasswordIsRecognised) {
  auto file = MakeFile(MakeImageBlob(1, 50), 0x0800);
  const std::string path = Saved(*file, "secret");
  // The near misses show that case and a trailing space count, and that an empty password is
  // compared like the others and not taken as "none given".
  for (const char* wrong : {"Secret", "secret ", "", "wrong password"}) {
    VekGLYFile reader;
    EXPECT_EQ(reader.Open(path.c_str(), wrong, ""), MTK_E_BADPASSWORD) << wrong;
  }
}

TEST_F(SignatureFile, EmptyPasswordIsAPassword) {
  auto file = MakeFile(MakeImageBlob(1, 50), 0x0800);
  const std::string path = Saved(*file, "");
  VekGLYFile reader;
  // The same reader is used again after the refusal, so a failed Open must not leave it unable to
  // open the file with the right password.
  EXPECT_EQ(reader.Open(path.c_str(), "x", ""), MTK_E_BADPASSWORD);
  EXPECT_EQ(reader.Open(path.c_str(), "", ""), MTK_OK);
}

TEST_F(SignatureFile, ClearFileOpensWithAnyPasswordAndShowsTheName) {
  auto file = MakeFile(MakeImageBlob(1, 50), 0);
  const std::string path = Saved(*file, "secret");
  const Bytes written = ReadFileBytes(path);
  EXPECT_NE(std::search(written.begin(), written.end(), "Jane Doe", "Jane Doe" + 8), written.end());
  VekGLYFile reader;
  EXPECT_EQ(reader.HasPassword(path.c_str()), 0);
  EXPECT_EQ(reader.Open(path.c_str(), "anything", ""), MTK_OK);
}

TEST_F(SignatureFile, IdentityNeverCreatedIsNotWritten) {
  // The identity is left out through the false argument. Opening must still succeed, since the
  // element is optional, and the reader then reports that it has no identity to measure.
  auto file = MakeFile(MakeImageBlob(1, 50), 0x0800, false);
  const std::string path = Saved(*file, "secret");
  VekGLYFile reader;
  ASSERT_EQ(reader.Open(path.c_str(), "secret", ""), MTK_OK);
  DWORD length = 1;
  EXPECT_EQ(reader.m_pDigId->GetObjLen(&length), MTK_E_FAILED);
}

TEST_F(SignatureFile, IdStrings) {
  auto file = MakeFile(MakeImageBlob(1, 50), 0x0800);
  const std::string plain = Saved(*file, "secret", "plain.gly");
  const std::string withId = Saved(*file, "secret", "id.gly", "x");
  VekGLYFile reader;
  // A mismatch is refused in both directions: an id given for a file without one, and no id given
  // for a file that has one.
  EXPECT_EQ(reader.Open(plain.c_str(), "secret", "x"), MTK_E_BADID);
  EXPECT_EQ(reader.HasId(withId.c_str()), 1);
  EXPECT_EQ(reader.Open(withId.c_str(), "secret", ""), MTK_E_BADID);
  EXPECT_EQ(reader.Open(withId.c_str(), "secret", "X"), MTK_E_BADID) << "ids are case-sensitive";
  EXPECT_EQ(reader.Open(withId.c_str(), "secret", "x"), MTK_OK);

  // An id protects even a file saved in clear: the flags word is then not zero.
  auto clear = MakeFile(MakeImageBlob(1, 50), 0);
  const std::string clearWithId = Saved(*clear, "secret", "clear-id.gly", "x");
  // HasPassword still answers 0 for this file, yet Open checks the password. Callers cannot take 0
  // to mean that a password does not matter when the file also has an id.
  EXPECT_EQ(reader.HasPassword(clearWithId.c_str()), 0);
  EXPECT_EQ(reader.Open(clearWithId.c_str(), "wrong", "x"), MTK_E_BADPASSWORD);
  EXPECT_EQ(reader.Open(clearWithId.c_str(), "secret", "x"), MTK_OK);
}

// ---------------------------------------------------------------------------------------------
// Damage

TEST_F(SignatureFile, EverySingleByteChangeIsCaught) {
  auto file = MakeFile(MakeImageBlob(1, 16), 0x0800, false);
  const std::string path = Saved(*file, "secret");
  const Bytes original = ReadFileBytes(path);
  const std::string damaged = dir_.File("damaged.gly");
  // Even positions flip the top bit and odd ones the lowest. The file is small to keep the loop
  // short: a 122-byte body is sealed into 128, so 136 files are tried.
  for (size_t i = 0; i < original.size(); ++i) {
    Bytes copy = original;
    copy[i] ^= (i % 2) ? 0x01 : 0x80;
    ASSERT_TRUE(WriteFileBytes(damaged, copy));
    VekGLYFile reader;
    const VekResult rc = reader.Open(damaged.c_str(), "secret", "");
    EXPECT_NE(rc, MTK_OK) << "byte " << i;
    // Damage in the 8-byte prefix may also show up as a bad version, so there only success is
    // ruled out. Past it, a changed byte may look like a wrong password or like a corrupt body,
    // and either answer is accepted.
    if (i >= 8) {
      EXPECT_TRUE(rc == MTK_E_BADPASSWORD || rc == MTK_E_CORRUPT) << "byte " << i << ": " << rc;
    }
  }
}

TEST_F(SignatureFile, ForeignFilesAreRefused) {
  auto file = MakeFile(MakeImageBlob(1, 50), 0x0800);
  const Bytes original = ReadFileBytes(Saved(*file, "secret"));
  const std::string path = dir_.File("foreign.gly");
  struct Case {
    const char* name;
    Bytes bytes;
    VekResult expected;
  };
  Bytes version6 = original;
  // The magic is stored low byte first, so this turns 0x0500 into 0x0600. Byte 3 below is likewise
  // the high byte of the flags word.
  version6[1] = 0x06;
  Bytes flags0400 = original;
  flags0400[3] = 0x04;
  Bytes longer = original;
  longer[6] = 0x01;  // stored length 64 KB past the file
  Bytes huge = original;
  // A bounds check that added the prefix in 32 bits would wrap here: 0xFFFFFFFF + 8 gives 7, which
  // looks like a short file.
  huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
  for (const Case& c :
       {Case{"magic 00 06", version6, MTK_E_BADVERSION},
        Case{"flags 0x0400", flags0400, MTK_E_BADVERSION},
        Case{"length past the file", longer, MTK_E_CORRUPT},
        Case{"length 0xFFFFFFFF", huge, MTK_E_CORRUPT},
        Case{"cut after the prefix", Bytes(original.begin(), original.begin() + 8), MTK_E_CORRUPT},
        Case{"cut inside the prefix", Bytes(original.begin(), original.begin() + 5), MTK_E_CORRUPT},
        Case{"empty", Bytes{}, MTK_E_BADVERSION}}) {
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    VekGLYFile reader;
    // The version is judged before the length. Five bytes still hold a valid magic and flags, so
    // that file is corrupt, while an empty file has no magic at all and counts as a bad version.
    EXPECT_EQ(reader.Open(path.c_str(), "secret", ""), c.expected) << c.name;
  }
}

// A sealed body is always whole cipher blocks. Any other stored length is refused before the
// provider decrypts in place, which would read and write up to a block past the body.
TEST_F(SignatureFile, SealedLengthThatIsNotWholeBlocksIsCorrupt) {
  auto file = MakeFile(MakeImageBlob(1, 40), 0x0800);
  const Bytes original = ReadFileBytes(Saved(*file, "secret"));
  const uint32_t stored = GetU32(original, 4);
  ASSERT_EQ(stored % 8, 0u);
  const std::string path = dir_.File("unaligned.gly");
  for (uint32_t extra = 1; extra < 8; ++extra) {
    // L = 8k + extra, with the file exactly that long, so only the length itself is wrong.
    const uint32_t length = stored - 8 + extra;
    Bytes bytes(original.begin(), original.begin() + 8 + length);
    SetU32(bytes, 4, length);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    VekGLYFile reader;
    EXPECT_EQ(reader.Open(path.c_str(), "secret", ""), MTK_E_CORRUPT) << "L % 8 = " << extra;
  }
}

// A file names the class of its image object, and opening it creates that class in the caller's
// process: only the two image classes are ever created.
TEST_F(SignatureFile, OnlyImageClassesAreCreated) {
  // Registers a second class that could really be created, so that a refusal comes from the
  // reader's own check and not from COM failing to find the class.
  marlin_testing::ScopedTestImageClass foreign(CLSID_TestImage);
  ASSERT_TRUE(foreign.Registered());
  auto file = MakeFile(MakeImageBlob(1, 20), 0, false);
  const Bytes saved = ReadFileBytes(Saved(*file, "unused"));
  // Confirms that the class identifier sits at offset 58, after the 50 bytes of header and strings
  // and the 8 of tag and length, before the cases overwrite it there.
  ASSERT_EQ(Bytes(saved.begin() + 58, saved.begin() + 74), kImageClassBytes);
  const std::string path = dir_.File("class.gly");
  const struct {
    const char* name;
    CLSID clsid;
  } cases[] = {{"a class of the tests", CLSID_TestImage},
               {"the registry manager", CLSID_VekRegistryManager},
               {"the file window", CLSID_VekFileWindow}};
  for (const auto& c : cases) {
    Bytes bytes = saved;
    // A CLSID in memory has the same byte layout as in the file, so it can be copied as it is. The
    // new digest then keeps the changed body from being refused for its digest instead of its
    // class.
    std::memcpy(bytes.data() + 58, &c.clsid, sizeof c.clsid);
    RedigestClear(bytes);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    VekGLYFile reader;
    EXPECT_EQ(reader.Open(path.c_str(), "unused", ""), MTK_E_CORRUPT) << c.name;
  }
  // The return code alone would not show whether the object was created first and rejected later.
  // The class's own counter does.
  EXPECT_EQ(foreign.Created(), 0);

  // The untouched file still opens, creating its (stand-in) image class.
  ASSERT_TRUE(WriteFileBytes(path, saved));
  VekGLYFile reader;
  EXPECT_EQ(reader.Open(path.c_str(), "unused", ""), MTK_OK);
}

// Clear files whose digest is right but whose content lies: each must be refused, never read
// past the block.
struct LyingFile {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything. The edit may
  // resize the file, but must leave it at 24 bytes or more for the digest.
  void (*edit)(Bytes& file);
  VekResult expected;
};

class LyingSignatureFile : public SignatureFile, public ::testing::WithParamInterface<LyingFile> {};

TEST_P(LyingSignatureFile, IsRefused) {
  auto file = MakeFile(MakeImageBlob(1, 20), 0, false);
  Bytes bytes = ReadFileBytes(Saved(*file, "unused"));
  // The edits use fixed offsets, so a change in the layout must stop the test here before they hit
  // the wrong fields.
  ASSERT_EQ(bytes.size(), 134u);  // the layout of ClearSignatureFile: image element at 50
  GetParam().edit(bytes);
  // Makes the stored length match the edited size, so only the intended lie remains. Setting the
  // low byte is enough while the body stays under 256 bytes; the largest edit here gives 146 - 8 =
  // 138. The digest comes last because it must cover the final body.
  bytes[4] = static_cast<uint8_t>(bytes.size() - 8);
  RedigestClear(bytes);
  const std::string path = dir_.File("lying.gly");
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  VekGLYFile reader;
  EXPECT_EQ(reader.Open(path.c_str(), "unused", ""), GetParam().expected);
}

// Offset 49 holds the name's terminator, 36 and 38 the id and name lengths, 54 the image element's
// length and 58 its class. Writing 0xF0 at 38 claims a 240-byte name in a 134-byte file, and 0x10
// at 37, the high byte of the id length, claims 4097 bytes. Structural lies give MTK_E_CORRUPT,
// while well-formed elements whose content the image or identity code rejects give MTK_E_FAILED.
INSTANTIATE_TEST_SUITE_P(
    Files, LyingSignatureFile,
    ::testing::Values(
        LyingFile{"NameWithoutTerminator", [](Bytes& b) { b[49] = 'X'; }, MTK_E_CORRUPT},
        LyingFile{"NameRegionPastTheEnd", [](Bytes& b) { b[38] = 0xF0; }, MTK_E_CORRUPT},
        LyingFile{"IdRegionPastTheEnd", [](Bytes& b) { b[37] = 0x10; }, MTK_E_CORRUPT},
        LyingFile{"ZeroLengthName", [](Bytes& b) { b[38] = 0; }, MTK_E_CORRUPT},
        LyingFile{"ImageElementPastTheEnd", [](Bytes& b) { b[54] = 0xFF; }, MTK_E_CORRUPT},
        LyingFile{"ImageElementShorterThanItsClass",
                  [](Bytes& b) {
                    // Cuts the file where the image element starts and writes one of 15 bytes, one
                    // less than a class identifier needs. The end marker is put back so that
                    // nothing else is wrong.
                    b.resize(50);
                    PutU32(b, 6);
                    PutU32(b, 15);
                    b.resize(b.size() + 15, 0xAB);
                    PutU32(b, 0xFFFFFFFFu);
                    PutU32(b, 0);
                  },
                  MTK_E_CORRUPT},
        LyingFile{"NoEndMarker", [](Bytes& b) { b.resize(b.size() - 8); }, MTK_E_CORRUPT},
        LyingFile{"BodyTooShortForTheHeader", [](Bytes& b) { b.resize(36); }, MTK_E_CORRUPT},
        LyingFile{"ClassThatIsNoImageClass", [](Bytes& b) { b[58] ^= 0xFF; }, MTK_E_CORRUPT},
        LyingFile{"ImageTheClassCannotLoad", [](Bytes& b) { b[74 + 28] = 0x40; }, MTK_E_FAILED},
        LyingFile{"IdentityThatDoesNotImport",
                  [](Bytes& b) {
                    // Takes off the end marker, adds an identity element with four bytes of
                    // content and restores the marker. The element is well formed, so the refusal
                    // must come from the import.
                    b.resize(b.size() - 8);
                    PutU32(b, 0x300);
                    PutU32(b, 4);
                    PutU32(b, 0x00010000);
                    PutU32(b, 0xFFFFFFFFu);
                    PutU32(b, 0);
                  },
                  MTK_E_FAILED},
        LyingFile{"UnknownElementsArePassedOver",
                  [](Bytes& b) {
                    // Tag 7 has no meaning to the reader, which must step over its three bytes.
                    // The odd length also shows that elements follow each other without alignment.
                    b.resize(b.size() - 8);
                    PutU32(b, 7);
                    PutU32(b, 3);
                    b.insert(b.end(), {1, 2, 3});
                    PutU32(b, 0xFFFFFFFFu);
                    PutU32(b, 0);
                  },
                  MTK_OK}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F(SignatureFile, SaveArgumentsAndMissingParts) {
  VekGLYFile empty;
  const std::string path = dir_.File("x.gly");
  EXPECT_EQ(empty.Save(path.c_str(), "secret", ""), MTK_E_MISSINGPART) << "no image";
  auto file = MakeFile(MakeImageBlob(1, 10), 0x0800);
  // A null password is an error even though an empty one is valid. The id is more lenient in Save:
  // null counts as empty there, whereas Open refuses it.
  EXPECT_EQ(file->Save(path.c_str(), nullptr, ""), MTK_E_NULLARG);
  EXPECT_EQ(file->Save("", "secret", ""), MTK_E_NULLARG);
  EXPECT_EQ(file->Save(nullptr, "secret", ""), MTK_E_NULLARG);
  EXPECT_EQ(file->Save(path.c_str(), "secret", nullptr), MTK_OK) << "a null id is an empty id";
  EXPECT_EQ(file->Save(dir_.File("no-such-folder\\x.gly").c_str(), "secret", ""), MTK_E_CANNOTOPEN);
}

TEST_F(SignatureFile, ImageFailuresWhileSaving) {
  struct Case {
    unsigned failure;
    VekResult expected;
  };
  // One image call fails in each case. The failure of GetClassID is reported with a different code
  // than the other two, so callers can see MTK_E_OUTOFMEMORY from Save as well.
  for (const Case& c : {Case{marlin_testing::kFailGetSizeMax, MTK_E_FAILED},
                        Case{marlin_testing::kFailGetClassID, MTK_E_OUTOFMEMORY},
                        Case{marlin_testing::kFailSave, MTK_E_FAILED}}) {
    VekGLYFile file;
    IVekPersistMem* image = NewTestImage(MakeImageBlob(1, 10), c.failure);
    file.SetImage(image);
    image->Release();
    const std::string path = dir_.File("failing.gly");
    EXPECT_EQ(file.Save(path.c_str(), "secret", ""), c.expected) << c.failure;
    // The directory is new for this test, so an empty listing rules out a partial target as well
    // as a leftover temporary file.
    EXPECT_TRUE(dir_.Files().empty()) << "nothing written";
  }
}

TEST_F(SignatureFile, FailedSaveLeavesTheExistingFileUntouched) {
  auto file = MakeFile(MakeImageBlob(1, 30), 0x0800);
  const std::string path = Saved(*file, "secret");
  const Bytes before = ReadFileBytes(path);

  VekGLYFile broken;
  IVekPersistMem* image = NewTestImage(MakeImageBlob(1, 10), marlin_testing::kFailSave);
  broken.SetImage(image);
  image->Release();
  // The target already exists and the failure comes from the image, so Save must have the image's
  // bytes before it touches the file.
  EXPECT_EQ(broken.Save(path.c_str(), "secret", ""), MTK_E_FAILED);
  EXPECT_EQ(ReadFileBytes(path), before);

  // A file that cannot be replaced (another program has it open): the new one is never
  // half-written over it.
  HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // The handle shares reading only, so others may read the file but not write, delete or replace
  // it while it is open.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // A larger image and another password make the new content clearly different, so even a partial
  // overwrite would show in the comparison below.
  auto other = MakeFile(MakeImageBlob(1, 500), 0x0800);
  EXPECT_EQ(other->Save(path.c_str(), "other", ""), MTK_E_CANNOTOPEN);
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(dir_.Files(), std::vector<std::string>{"jane.gly"}) << "no temporary file left";
}

TEST_F(SignatureFile, MissingFile) {
  VekGLYFile reader;
  const std::string path = dir_.File("missing.gly");
  EXPECT_EQ(reader.Open(path.c_str(), "secret", ""), MTK_E_CANNOTOPEN);
  // Both queries answer 0 for a missing file, so 0 does not tell a caller that the file exists.
  EXPECT_EQ(reader.HasId(path.c_str()), 0);
  EXPECT_EQ(reader.HasPassword(path.c_str()), 0);
  EXPECT_EQ(reader.Open(nullptr, "secret", ""), MTK_E_NULLARG);
  EXPECT_EQ(reader.Open("", "secret", ""), MTK_E_NULLARG);
  // The file does not exist here either, so MTK_E_NULLARG shows that the arguments are checked
  // before the file is opened.
  EXPECT_EQ(reader.Open(path.c_str(), nullptr, ""), MTK_E_NULLARG);
  EXPECT_EQ(reader.Open(path.c_str(), "secret", nullptr), MTK_E_NULLARG);
}

// ---------------------------------------------------------------------------------------------
// Members

TEST_F(SignatureFile, NameImageAndParams) {
  VekGLYFile file;
  // A file without a name still reports 1, the room needed for the terminator.
  EXPECT_EQ(file.GetUserNameLen(), 1u);
  EXPECT_EQ(file.SetUserName(nullptr), MTK_E_NULLARG);
  ASSERT_EQ(file.SetUserName("Jane Doe"), MTK_OK);
  char name[8];
  // Filling the buffer first means the terminator after "Jane" must come from the call. A size of
  // 5 gives four characters and the zero: a long name is cut, not refused.
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(file.GetUserNameA(name, 5), MTK_OK);
  EXPECT_STREQ(name, "Jane");
  EXPECT_EQ(file.GetUserNameA(name, 0), MTK_E_NULLARG);
  EXPECT_EQ(file.GetUserNameA(nullptr, 5), MTK_E_NULLARG);

  // Starts as a non-null pointer, so the GetImage call cannot rely on the caller having cleared
  // it.
  void* out = this;
  EXPECT_EQ(file.GetImage(IID_IUnknown, &out), MTK_E_FAILED);
  EXPECT_EQ(file.GetImage(IID_IUnknown, nullptr), MTK_E_NULLARG);
  EXPECT_EQ(file.SetImage(nullptr), MTK_E_NULLARG);
  const long before = LiveTestImages();
  IVekPersistMem* first = NewTestImage(MakeImageBlob(1, 1));
  IVekPersistMem* second = NewTestImage(MakeImageBlob(1, 2));
  ASSERT_EQ(file.SetImage(first), MTK_OK);
  ASSERT_EQ(file.SetImage(second), MTK_OK);
  first->Release();  // the file released its reference when the second image came
  second->Release();
  EXPECT_EQ(LiveTestImages(), before + 1) << "only the held image lives";
  // The image exists but does not offer this interface, and the caller gets the same code as when
  // there is no image.
  EXPECT_EQ(file.GetImage(IID_IClassFactory, &out), MTK_E_FAILED);
  ASSERT_EQ(file.GetImage(IID_IVekPersistMem, &out), MTK_OK);
  EXPECT_EQ(SavedBytes(static_cast<IUnknown*>(out)), MakeImageBlob(1, 2));
  static_cast<IUnknown*>(out)->Release();

  // These defaults matter to callers that never call SetParams: their files are saved with
  // protection.
  VekGLYFile::VekGLYFileParams defaults;
  EXPECT_EQ(defaults.wFlags, 0x0800);
  EXPECT_EQ(defaults.wExtra, 0);
  EXPECT_EQ(file.SetParams(nullptr), MTK_E_NULLARG);
  EXPECT_EQ(file.GetParams(nullptr), MTK_E_NULLARG);
}

// Uses the raw numbers instead of the named constants, so renumbering a code fails here even if
// the names still match. Codes without a text of their own, such as -3, -22 and 0, share one
// fallback message.
TEST(ResultText, MessagesForTheUser) {
  struct Case {
    VekResult code;
    const char* text;
  };
  for (const Case& c :
       {Case{-1, "An internal function failed."}, Case{-2, "Error allocating memory."},
        Case{-5, "Unable to find the specified Signature file."},
        Case{-6, "Unable to read the specified Signature file."},
        Case{-7, "The file is corrupted."}, Case{-8, "The specified password is invalid."},
        Case{-9, "The specified id is invalid."}, Case{-11, "Bad Signature file version."},
        Case{-15, "There is no CAPI support."},
        Case{-3, "There is an unknown problem with the specified Signature file."},
        Case{-22, "There is an unknown problem with the specified Signature file."},
        Case{0, "There is an unknown problem with the specified Signature file."}})
    EXPECT_STREQ(marlintk::ResultText(c.code), c.text) << c.code;
}

}  // namespace
