// What a document keeps of an embedded object: its class, how it saved its data, the data and its
// picture, read back exactly, and damaged bytes refused.
#include <gtest/gtest.h>

#include <objbase.h>

#include "EmbeddedPayload.h"

namespace {

using wordhost::EmbeddedPayload;
using wordhost::Properties;

EmbeddedPayload Sample(uint32_t persistence) {
  EmbeddedPayload payload;
  CLSIDFromString(L"{7357DE4C-64CD-4F8A-B5A2-D4A72D6D2C6F}", &payload.clsid);
  payload.persistence = persistence;
  payload.data = {1, 2, 3, 4, 5};
  payload.picture = {9, 8, 7};
  return payload;
}

TEST(EmbeddedPayload, ReadsBackWhatWasWritten) {
  for (uint32_t persistence : {EmbeddedPayload::kStream, EmbeddedPayload::kPropertyBag}) {
    const EmbeddedPayload written = Sample(persistence);
    EmbeddedPayload read;
    ASSERT_TRUE(EmbeddedPayload::Parse(written.Serialize(), &read)) << persistence;
    EXPECT_TRUE(IsEqualCLSID(read.clsid, written.clsid));
    EXPECT_EQ(read.persistence, persistence);
    EXPECT_EQ(read.data, written.data);
    EXPECT_EQ(read.picture, written.picture);
  }
}

TEST(EmbeddedPayload, DamagedBytesAreRefused) {
  const std::vector<uint8_t> good = Sample(EmbeddedPayload::kStream).Serialize();
  for (size_t length = 0; length < good.size(); ++length) {
    EmbeddedPayload read;
    EXPECT_FALSE(
        EmbeddedPayload::Parse(std::vector<uint8_t>(good.begin(), good.begin() + length), &read))
        << length;
  }
  std::vector<uint8_t> unknownKind = good;
  unknownKind[20] = 7;  // how the data was saved, after the version and the class
  EmbeddedPayload read;
  EXPECT_FALSE(EmbeddedPayload::Parse(unknownKind, &read));
  std::vector<uint8_t> longData = good;
  longData[24] = 0xFF;  // the data's length runs past the end
  EXPECT_FALSE(EmbeddedPayload::Parse(longData, &read));
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  EXPECT_FALSE(EmbeddedPayload::Parse(trailing, &read));
}

TEST(EmbeddedProperties, ReadBackAndRefuseDamage) {
  const Properties written = {{L"Value", L"kept"}, {L"Count", L"3"}, {L"Empty", L""}};
  const std::vector<uint8_t> bytes = wordhost::SerializeProperties(written);
  Properties read;
  ASSERT_TRUE(wordhost::ParseProperties(bytes, &read));
  EXPECT_EQ(read, written);
  for (size_t length = 0; length < bytes.size(); ++length)
    EXPECT_FALSE(wordhost::ParseProperties(
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + length), &read))
        << length;
}

}  // namespace
