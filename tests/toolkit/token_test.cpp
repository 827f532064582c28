// VekToken: the token's bytes, sizes, sealing with a key text, and what it does with bad blocks.
#include "CapiTestSupport.h"
#include "ByteBuilder.h"
#include "MarlinTk.h"
#include "ScopedTimeZone.h"
#include "TestImage.h"
#include "VectorImage.h"

#include <VekComponents.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using marlin_testing::CLSID_TestImage;
using marlin_testing::MakeImageBlob;
using marlin_testing::Md5;
using namespace marlin_testing;  // byte builders
using Bytes = std::vector<uint8_t>;

// CLSID_VekVecImage as the token stores it, written out by hand.
const Bytes kVectorImageClassBytes = {0xe7, 0xc1, 0x74, 0x90, 0xf7, 0x38, 0xa8, 0x44,
                                      0xac, 0x03, 0x72, 0xf2, 0x80, 0x56, 0x7a, 0xd7};

// This is SigningTime() read as UTC. The two must change together, or the token assembled by hand
// stops matching the one VekToken builds.
constexpr uint32_t kSigningTime = 1797156000;  // 2026-12-13 10:00:00 UTC

// Sets the stored length and the digest of a clear block after it was assembled or edited.
void Reseal(Bytes& t) {
  // The stored length L leaves out the 8-byte prefix that holds the version, the flags and L
  // itself. A token for "Jane Doe" without elements is 67 bytes, so its L is 59.
  const uint32_t stored = static_cast<uint32_t>(t.size() - 8);
  for (int i = 0; i < 4; ++i) t[4 + i] = static_cast<uint8_t>(stored >> (8 * i));
  // The digest covers byte 24 to the end, so an edit in the first 24 bytes leaves it valid, while
  // a later edit needs a Reseal to get as far as the rule being tested. The block must already
  // hold at least 24 bytes, or the subtraction wraps.
  const Bytes digest = Md5(t.data() + 24, t.size() - 24);
  std::copy(digest.begin(), digest.end(), t.begin() + 8);
}

// A clear token assembled by hand: header, name, then the given element list (end marker added).
Bytes ClearToken(const std::string& name, const Bytes& elements) {
  // The prefix fills bytes 0 to 7 and the digest 8 to 23. The word 0x0500 comes again at 24, the
  // time at 28, zeros run up to 48, the name's length is at 48 and the name at 50. Length and
  // digest are filled in last because they depend on the finished block.
  Bytes t;
  PutU16(t, 0x0500);
  PutU16(t, 0);
  PutU32(t, 0);  // L, below
  t.resize(24, 0);
  PutU16(t, 0x0500);
  PutU16(t, 0);
  PutU32(t, kSigningTime);
  t.resize(48, 0);
  // The count includes the terminator, so "Jane Doe" gives 9 and the elements start at 50 + 9 =
  // 59, an offset that other tests rely on.
  PutU16(t, static_cast<uint16_t>(name.size() + 1));
  t.insert(t.end(), name.begin(), name.end());
  t.push_back(0);
  Append(t, elements);
  PutU32(t, 0xFFFFFFFFu);
  PutU32(t, 0);
  Reseal(t);
  return t;
}

SYSTEMTIME SigningTime() {
  SYSTEMTIME st = {};
  st.wYear = 2026;
  st.wMonth = 12;
  st.wDay = 13;
  st.wHour = 10;
  return st;
}

// The identity and its certificate are made once per suite and shared by its tests. LyingTokens
// derives from this fixture, so googletest runs the static set-up and tear-down again for that
// suite.
class Token : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    jane_ = new VekDigId;
    SYSTEMTIME now;
    GetSystemTime(&now);
    ASSERT_EQ(jane_->CreateSelfSigned("Jane Doe", now, now), MTK_OK);
    DWORD length = 0;
    ASSERT_EQ(jane_->GetObjLen(&length), MTK_OK);
    Bytes identity(length);
    ASSERT_EQ(jane_->GetObjectA(identity.data(), &length), MTK_OK);
    // The number at offset 8 is the size of the part between the 20-byte header and the
    // certificate, and the certificate runs to the end. With k = 600 it would start at byte 620.
    const uint32_t k = GetU32(identity, 8);
    certificate_ = new Bytes(identity.begin() + 20 + k, identity.end());
  }
  static void TearDownTestSuite() {
    delete jane_;
    delete certificate_;
  }

  // A signature blob of exactly `size` bytes around Jane's certificate (its value is not real).
  static Bytes SignatureBlob(size_t size) {
    Bytes b;
    PutU32(b, 1);
    // The frame takes 28 bytes: the leading word is 4, the two element headers and the end marker
    // are 8 each. With a 400-byte certificate, a 600-byte blob gets 172 filler bytes. The size
    // must be at least 28 plus the certificate, or the unsigned subtraction wraps.
    PutElement(b, 0x100, Bytes(size - 28 - certificate_->size(), 0x5A));
    PutElement(b, 3, *certificate_);
    PutU32(b, 0xFFFFFFFFu);
    PutU32(b, 0);
    return b;
  }

  static std::unique_ptr<VekDigest> Sha1Of(const char* text) {
    auto digest = std::make_unique<VekDigest>();
    EXPECT_EQ(digest->Create(32), MTK_OK);
    EXPECT_EQ(digest->Hash(reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text))),
              MTK_OK);
    return digest;
  }

  // A token object filled as Sign fills it.
  static std::unique_ptr<VekToken> MakeToken(const Bytes& imageBlob, const Bytes& signatureBlob,
                                             WORD flags) {
    auto token = std::make_unique<VekToken>();
    EXPECT_EQ(token->SetUserName("Jane Doe"), MTK_OK);
    // SetObject is given no size, so both blobs must be complete and their own length fields
    // right.
    EXPECT_EQ(token->m_pImage->SetObject(imageBlob.data()), MTK_OK);
    EXPECT_EQ(token->m_pDigSig->SetObject(signatureBlob.data()), MTK_OK);
    VekToken::VekTokenParams params;
    // Zero gives a clear token; 0x0800 gives one sealed with the key text.
    params.wFlags = flags;
    params.stTime = SigningTime();
    EXPECT_EQ(token->SetParams(&params), MTK_OK);
    return token;
  }

  static Bytes Build(VekToken& token, const char* key) {
    DWORD length = 0;
    EXPECT_EQ(token.GetTokenLen(&length), MTK_OK);
    Bytes block(length);
    EXPECT_EQ(token.GetToken(key, block.data(), &length), MTK_OK);
    // GetTokenLen answers with the capacity to offer, which can be more than GetToken writes. The
    // length that comes back is the real size, and without this cut the unused tail would spoil
    // comparisons.
    block.resize(length);
    return block;
  }

  static VekDigId* jane_;
  static Bytes* certificate_;
  // Constructed before each test body, so SigningTime() converts as UTC whatever zone the machine
  // is in. SetUpTestSuite runs before it exists.
  marlin_testing::ScopedTimeZone zone_{"UTC0"};
};

VekDigId* Token::jane_;
Bytes* Token::certificate_;

TEST_F(Token, ClearTokenBytesAreExactlyTheFormat) {
  const Bytes image = MakeImageBlob(1, 40, 3);
  const Bytes signature = SignatureBlob(600);
  auto token = MakeToken(image, signature, 0);
  const Bytes built = Build(*token, "any key");

  // Inside element 6 the 16-byte class id stands in front of the image blob, while the signature
  // blob goes into element 0x100 with nothing before it.
  Bytes imageElement = kVectorImageClassBytes;
  Append(imageElement, image);
  Bytes elements;
  PutElement(elements, 6, imageElement);
  PutElement(elements, 0x100, signature);
  const Bytes expected = ClearToken("Jane Doe", elements);
  EXPECT_EQ(built, expected);
  // The 99 fixed bytes are 59 up to the first element, 16 for the image class, and 8 each for two
  // element headers and the end marker.
  EXPECT_EQ(built.size(), 91u + 8 + image.size() + signature.size());
}

TEST_F(Token, StaticImagesAreStoredUnderTheirOwnClass) {
  auto token = MakeToken(MakeImageBlob(6, 10), SignatureBlob(600), 0);
  const Bytes built = Build(*token, "k");
  const Bytes staticClass = {0xa6, 0x25, 0x96, 0x6a, 0x9a, 0x76, 0xec, 0x42,
                             0x82, 0x19, 0x20, 0x70, 0x57, 0x30, 0x23, 0xeb};
  // Bytes 59 to 66 are the element's id and length, so the class id fills 67 to 82.
  EXPECT_EQ(Bytes(built.begin() + 59 + 8, built.begin() + 59 + 24), staticClass);
}

TEST_F(Token, SizeRules) {
  auto token = MakeToken(MakeImageBlob(1, 1000 - 32), SignatureBlob(700), 0x0800);
  DWORD length = 0;
  ASSERT_EQ(token->GetTokenLen(&length), MTK_OK);
  // The clear form is 99 fixed bytes plus 1000 and 700, which makes 1799. The query answers 8
  // more, enough for the padding of the sealed form.
  EXPECT_EQ(length, 1807u);
  EXPECT_EQ(token->GetTokenLen(nullptr), MTK_E_NULLARG);

  Bytes block(1807, 0xCC);
  // One byte below the query's answer is refused although the finished token takes only 1800, so
  // the capacity is checked against the upper bound and not the final size.
  length = 1806;
  EXPECT_EQ(token->GetToken("key", block.data(), &length), MTK_E_BUFFERTOOSMALL);
  EXPECT_EQ(block, Bytes(1807, 0xCC)) << "nothing written";
  length = 1807;
  ASSERT_EQ(token->GetToken("key", block.data(), &length), MTK_OK);
  // Behind the 8-byte prefix, 1791 bytes are padded to 1792, the next multiple of 8. With the
  // prefix that makes 1800, and L is 1792.
  EXPECT_EQ(length, 1800u);
  EXPECT_EQ(GetU32(block, 4), 1792u);
}

TEST_F(Token, ClearTokenOpensWithAnyKeyAndShowsTheName) {
  auto token = MakeToken(MakeImageBlob(1, 40), SignatureBlob(600), 0);
  const Bytes built = Build(*token, "key one");
  EXPECT_NE(std::search(built.begin(), built.end(), "Jane Doe", "Jane Doe" + 8), built.end());
  VekToken read;
  EXPECT_EQ(read.SetToken("another key", built.data()), MTK_OK);
}

TEST_F(Token, UnknownImageKindFailsAndLeavesTheBufferZeroed) {
  Bytes image = MakeImageBlob(2, 40);
  auto token = MakeToken(image, SignatureBlob(600), 0x0800);
  DWORD length = 0;
  ASSERT_EQ(token->GetTokenLen(&length), MTK_OK);
  Bytes block(length, 0xCC);
  // The length query accepts kind 2, and only GetToken fails on it. It then clears the whole
  // buffer, unlike the refusal for a short buffer, which writes nothing.
  EXPECT_EQ(token->GetToken("key", block.data(), &length), MTK_E_FAILED);
  EXPECT_EQ(block, Bytes(block.size(), 0));
}

TEST_F(Token, GetTokenNeedsItsParts) {
  VekToken empty;
  DWORD length = 100;
  BYTE buffer[100];
  EXPECT_EQ(empty.GetTokenLen(&length), MTK_E_FAILED);
  EXPECT_EQ(empty.GetToken("key", buffer, &length), MTK_E_FAILED);
  // Null arguments are reported ahead of missing parts: the same empty token answers MTK_E_FAILED
  // when the pointers are valid.
  EXPECT_EQ(empty.GetToken(nullptr, buffer, &length), MTK_E_NULLARG);
  EXPECT_EQ(empty.GetToken("key", nullptr, &length), MTK_E_NULLARG);
  EXPECT_EQ(empty.GetToken("key", buffer, nullptr), MTK_E_NULLARG);
  EXPECT_EQ(empty.SetToken(nullptr, buffer), MTK_E_NULLARG);
  EXPECT_EQ(empty.SetToken("key", nullptr), MTK_E_NULLARG);
}

TEST_F(Token, SealedTokenRoundTrip) {
  auto digest = Sha1Of("document content");
  auto token = MakeToken(MakeImageBlob(1, 500, 9), SignatureBlob(600), 0x0800);
  // Puts a real signature over the digest in place of the filler one. It has to come before Build,
  // which stores what m_pDigSig holds at that moment.
  ASSERT_EQ(jane_->Sign(*digest, *token->m_pDigSig), MTK_OK);
  const Bytes sealed = Build(*token, "KEY TEXT");
  EXPECT_EQ(std::search(sealed.begin(), sealed.end(), "Jane", "Jane" + 4), sealed.end());

  VekToken read;
  ASSERT_EQ(read.SetToken("KEY TEXT", sealed.data()), MTK_OK);
  char name[32];
  ASSERT_EQ(read.GetUserNameA(name, sizeof name), MTK_OK);
  EXPECT_STREQ(name, "Jane Doe");
  VekToken::VekTokenParams params;
  ASSERT_EQ(read.GetParams(&params), MTK_OK);
  EXPECT_EQ(params.wFlags, 0x0800);
  const SYSTEMTIME expected = SigningTime();
  EXPECT_EQ(params.stTime.wYear, expected.wYear);
  EXPECT_EQ(params.stTime.wMonth, expected.wMonth);
  EXPECT_EQ(params.stTime.wDay, expected.wDay);
  EXPECT_EQ(params.stTime.wHour, expected.wHour);
  EXPECT_EQ(params.stTime.wMinute, expected.wMinute);
  EXPECT_EQ(params.stTime.wSecond, expected.wSecond);
  DWORD length = 0;
  ASSERT_EQ(read.m_pImage->GetObjLen(&length), MTK_OK);
  Bytes image(length);
  ASSERT_EQ(read.m_pImage->GetObjectA(image.data(), &length), MTK_OK);
  EXPECT_EQ(image, MakeImageBlob(1, 500, 9));
  EXPECT_EQ(read.m_pDigSig->Verify(*digest), MTK_OK);

  VekToken wrong;
  // The key differs by one trailing space, so key text is not trimmed. Either code is accepted,
  // because the test does not fix at which check a wrong key is noticed.
  const VekResult rc = wrong.SetToken("KEY TEXT ", sealed.data());
  EXPECT_TRUE(rc == MTK_E_BADPASSWORD || rc == MTK_E_CORRUPT) << rc;
}

// A real vector image travels in the token and is recreated from the class the token stores.
TEST_F(Token, VectorImageIsRecreatedFromTheStoredClass) {
  // COM has to be running on this thread before the image is created, and both interface pointers
  // are released before CoUninitialize.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IVekPersistMem* vector = marlin_testing::NewVectorImage();
  ASSERT_NE(vector, nullptr) << "VekVecImage is not registered";
  const Bytes blob = marlin_testing::SavedBytes(vector);
  vector->Release();

  auto token = MakeToken(blob, SignatureBlob(600), 0);
  const Bytes built = Build(*token, "key");
  const size_t element = 50 + 9;  // after the name "Jane Doe"
  ASSERT_EQ(GetU32(built, element), 6u);
  CLSID stored;
  // The class id starts at byte 67, which is not aligned for a CLSID, so it is copied out instead
  // of being read in place.
  std::memcpy(&stored, &built[element + 8], sizeof stored);
  IVekPersistMem* recreated = nullptr;
  ASSERT_EQ(CoCreateInstance(stored, nullptr, CLSCTX_INPROC_SERVER, IID_IVekPersistMem,
                             reinterpret_cast<void**>(&recreated)),
            S_OK);
  ULONG length = static_cast<ULONG>(blob.size());
  ASSERT_EQ(recreated->Load(&built[element + 24], &length), S_OK);
  EXPECT_EQ(marlin_testing::SavedBytes(recreated), blob);
  recreated->Release();
  CoUninitialize();
}

TEST_F(Token, EverySingleByteChangeIsCaught) {
  auto token = MakeToken(MakeImageBlob(1, 8), SignatureBlob(600), 0x0800);
  const Bytes sealed = Build(*token, "key");
  for (size_t i = 0; i < sealed.size(); ++i) {
    Bytes copy = sealed;
    // Flips the top bit of even bytes and the bottom bit of odd ones, so each position is tried
    // with a single changed bit.
    copy[i] ^= (i % 2) ? 0x01 : 0x80;
    VekToken read;
    // The real size is passed because a flip in bytes 4 to 7 can raise L. At byte 7 it adds 16 MB,
    // far past the end of the copy.
    const VekResult rc = read.SetToken("key", copy.data(), static_cast<DWORD>(copy.size()));
    EXPECT_NE(rc, MTK_OK) << "byte " << i;
    // The first 8 bytes are the clear prefix, where a change may also give another code, such as
    // the one for a bad version.
    if (i >= 8) {
      EXPECT_TRUE(rc == MTK_E_BADPASSWORD || rc == MTK_E_CORRUPT) << "byte " << i << ": " << rc;
    }
  }
}

TEST_F(Token, TokenWithoutSignatureOpensButDoesNotVerify) {
  Bytes imageElement = kVectorImageClassBytes;
  Append(imageElement, MakeImageBlob(1, 20));
  Bytes elements;
  PutElement(elements, 6, imageElement);
  const Bytes block = ClearToken("Jane Doe", elements);
  VekToken read;
  ASSERT_EQ(read.SetToken("key", block.data()), MTK_OK);
  auto digest = Sha1Of("content");
  // A missing signature element does not stop SetToken; it leaves m_pDigSig without an object, and
  // the failure shows when that object is used.
  EXPECT_EQ(read.m_pDigSig->Verify(*digest), MTK_E_FAILED);
  DWORD length = 0;
  EXPECT_EQ(read.m_pDigSig->GetObjLen(&length), MTK_E_FAILED);
}

// Blocks whose digest is right but whose content lies, read from a buffer of exactly their size.
struct LyingToken {
  const char* name;
  // Called from the test body and not while the cases are listed, because the certificate inside
  // the signature blob exists only after SetUpTestSuite. Lambdas without captures convert to this
  // pointer.
  Bytes (*build)(const Bytes& signature);
  VekResult expected;
};

Bytes ImageElement(const Bytes& blob) {
  Bytes e = kVectorImageClassBytes;
  Append(e, blob);
  return e;
}

// A clear token whose image element names `clsid`.
Bytes TokenNamingImageClass(const CLSID& clsid) {
  Bytes image(sizeof clsid);
  std::memcpy(image.data(), &clsid, sizeof clsid);
  // The blob has kind 1 whatever class is named. The bitmap class case still opens, so SetToken
  // does not insist that kind and class agree.
  Append(image, MakeImageBlob(1, 4));
  Bytes elements;
  PutElement(elements, 6, image);
  return ClearToken("Jane Doe", elements);
}

class LyingTokens : public Token, public ::testing::WithParamInterface<LyingToken> {};

// Cases that expect MTK_OK are the counterpart to the refusals: they show that the hand-built
// blocks are otherwise acceptable.
TEST_P(LyingTokens, AreRefused) {
  const Bytes block = GetParam().build(SignatureBlob(600));
  VekToken read;
  EXPECT_EQ(read.SetToken("key", block.data(), static_cast<DWORD>(block.size())),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, LyingTokens,
    ::testing::Values(
        LyingToken{"Wellformed",
                   [](const Bytes& sig) {
                     Bytes e;
                     PutElement(e, 6, ImageElement(MakeImageBlob(1, 4)));
                     PutElement(e, 0x100, sig);
                     return ClearToken("Jane Doe", e);
                   },
                   MTK_OK},
        LyingToken{"StoredLengthPastTheBlock",
                   [](const Bytes&) {
                     Bytes t = ClearToken("Jane Doe", {});
                     // L goes from 59 to 4155 while the block stays at 67 bytes. The digest does
                     // not cover this field, so no Reseal is needed.
                     t[5] = 0x10;  // 4 KB more than there is
                     return t;
                   },
                   MTK_E_CORRUPT},
        LyingToken{"CutInsideThePrefix",
                   [](const Bytes&) {
                     // The version word is right but the flags are cut in half, so only the size
                     // passed along can tell that the block is too short.
                     return Bytes{0x00, 0x05, 0x00};
                   },
                   MTK_E_CORRUPT},
        LyingToken{"OtherFlags",
                   [](const Bytes&) {
                     Bytes t = ClearToken("Jane Doe", {});
                     t[3] = 0x04;
                     return t;
                   },
                   MTK_E_BADVERSION},
        LyingToken{"NotAToken", [](const Bytes&) { return Bytes{0x00, 0x06, 0, 0, 0, 0, 0, 0}; },
                   MTK_E_BADVERSION},
        LyingToken{"NameWithoutTerminator",
                   [](const Bytes&) {
                     Bytes t = ClearToken("Jane Doe", {});
                     // Eight bytes from offset 50 hold just the letters of "Jane Doe"; the zero at
                     // 58 falls outside the region.
                     t[48] = 8;  // the name's region ends before its terminator
                     Reseal(t);
                     return t;
                   },
                   MTK_E_CORRUPT},
        LyingToken{"NameRegionPastTheEnd",
                   [](const Bytes&) {
                     Bytes t = ClearToken("Jane Doe", {});
                     // Raises the name's length from 9 to 265, so its region would end at 315 in a
                     // block of 67 bytes.
                     t[49] = 0x01;
                     Reseal(t);
                     return t;
                   },
                   MTK_E_CORRUPT},
        LyingToken{"ImageElementShorterThanItsClass",
                   [](const Bytes&) {
                     Bytes e;
                     // One byte less than the 16 a class id takes.
                     PutElement(e, 6, Bytes(15, 1));
                     return ClearToken("Jane Doe", e);
                   },
                   MTK_E_CORRUPT},
        LyingToken{"ImagePayloadPastItsElement",
                   [](const Bytes&) {
                     Bytes blob = MakeImageBlob(1, 4);
                     // The blob is 36 bytes and now claims 37, so the extra byte would come from
                     // the end marker behind the element.
                     blob[28] = 5;  // claims one byte more than the element holds
                     Bytes e;
                     PutElement(e, 6, ImageElement(blob));
                     return ClearToken("Jane Doe", e);
                   },
                   MTK_E_CORRUPT},
        LyingToken{"ImageClassThatIsNoImageClass",
                   [](const Bytes&) { return TokenNamingImageClass(CLSID_TestImage); },
                   MTK_E_CORRUPT},
        LyingToken{"BitmapImageClassIsAnImageClass",
                   [](const Bytes&) { return TokenNamingImageClass(CLSID_VekStaticImage); },
                   MTK_OK},
        LyingToken{"ElementPastTheEnd",
                   [](const Bytes&) {
                     Bytes e;
                     PutU32(e, 0x100);
                     // Only the 8 bytes of the end marker follow this header.
                     PutU32(e, 5000);
                     return ClearToken("Jane Doe", e);
                   },
                   MTK_E_CORRUPT},
        LyingToken{"SignatureBlobCutShort",
                   [](const Bytes& sig) {
                     Bytes e;
                     // The element's own length is right at 590 bytes. What is cut is inside: the
                     // blob's end marker and the last 2 bytes of its certificate. The code is
                     // therefore MTK_E_FAILED and not MTK_E_CORRUPT.
                     PutElement(e, 0x100, Bytes(sig.begin(), sig.end() - 10));
                     return ClearToken("Jane Doe", e);
                   },
                   MTK_E_FAILED},
        LyingToken{"UnknownElementsArePassedOver",
                   [](const Bytes& sig) {
                     Bytes e;
                     PutElement(e, 7, {1, 2, 3});
                     PutElement(e, 0x100, sig);
                     return ClearToken("Jane Doe", e);
                   },
                   MTK_OK}),
    [](const auto& info) { return std::string(info.param.name); });

// A sealed body is always whole cipher blocks; any other length is refused before decrypting.
TEST_F(Token, SealedLengthThatIsNotWholeBlocksIsCorrupt) {
  auto token = MakeToken(MakeImageBlob(1, 8), SignatureBlob(600), 0x0800);
  const Bytes sealed = Build(*token, "key");
  const uint32_t stored = GetU32(sealed, 4);
  ASSERT_EQ(stored % 8, 0u);
  for (uint32_t extra = 1; extra < 8; ++extra) {
    // Stays below the original L, so the copy never runs past the sealed bytes. With L = 736 the
    // lengths tried are 729 to 735. L is rewritten to match each cut, which leaves the remainder
    // as the only thing wrong.
    const uint32_t length = stored - 8 + extra;
    Bytes block(sealed.begin(), sealed.begin() + 8 + length);
    SetU32(block, 4, length);
    VekToken read;
    EXPECT_EQ(read.SetToken("key", block.data(), static_cast<DWORD>(block.size())), MTK_E_CORRUPT)
        << "L % 8 = " << extra;
  }
}

TEST_F(Token, ForeignFirstWord) {
  VekToken read;
  // The version is right but the flags are 0x0400, neither clear nor sealed. L is 0, so nothing
  // follows the prefix.
  const Bytes block = {0x00, 0x05, 0x00, 0x04, 0, 0, 0, 0};
  EXPECT_EQ(read.SetToken("key", block.data()), MTK_E_BADVERSION);
}

TEST_F(Token, NameAndParams) {
  VekToken token;
  // The length counts the terminator, so a token without a name answers 1.
  EXPECT_EQ(token.GetUserNameLen(), 1u);
  EXPECT_EQ(token.SetUserName(nullptr), MTK_E_NULLARG);
  VekToken::VekTokenParams defaults;
  // Fresh params ask for sealing; a caller who wants a clear token must set the flags to 0.
  EXPECT_EQ(defaults.wFlags, 0x0800);
  EXPECT_EQ(token.SetParams(nullptr), MTK_E_NULLARG);
  EXPECT_EQ(token.GetParams(nullptr), MTK_E_NULLARG);
}

}  // namespace
