// The sample signature file the build makes for the installer: it opens with the password users
// are told, holds the sample signer's name and a drawn signature, and its identity signs.
#include "TempDir.h"
#include "VectorImage.h"

#include <MarlinTk.h>
#include <marlin/ComPtr.h>

#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string SampleFile() { return marlin_testing::BuildFolder() + "\\Sample.gly"; }

class SampleSignature : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(SampleSignature, OpensWithThePublishedPasswordAndSignsAsTheSampleSigner) {
  VekGLYFile sample;
  ASSERT_EQ(sample.Open(SampleFile().c_str(), MARLIN_SAMPLE_PASSWORD, ""), MTK_OK);
  char name[64] = {};
  ASSERT_EQ(sample.GetUserNameA(name, sizeof name), MTK_OK);
  EXPECT_STREQ(name, "Sample Signer");
  char subject[64] = {};
  ASSERT_EQ(sample.m_pDigId->GetCertSubject(subject, sizeof subject), MTK_OK);
  EXPECT_STREQ(subject, "CN=Sample Signer");

  // A signature of several strokes, each starting with the pen up.
  marlin::ComPtr<IVekVecImage> image;
  ASSERT_EQ(sample.GetImage(IID_IVekVecImage, image.ReceiveVoid()), MTK_OK);
  const std::vector<VekPenPoint> points = marlin_testing::ImagePoints(image.Get());
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points.front().down, 0);
  size_t strokes = 0;
  for (const VekPenPoint& point : points) strokes += point.down == 0 ? 1 : 0;
  EXPECT_GT(strokes, 3u);

  VekDigest digest;
  ASSERT_EQ(digest.Create(32), MTK_OK);
  ASSERT_EQ(digest.Hash(reinterpret_cast<const BYTE*>("content"), 7), MTK_OK);
  VekDigSig signature;
  ASSERT_EQ(sample.m_pDigId->Sign(digest, signature), MTK_OK);
  EXPECT_EQ(signature.Verify(digest), MTK_OK);

  VekGLYFile wrong;
  EXPECT_EQ(wrong.Open(SampleFile().c_str(), "Pebrak", ""), MTK_E_BADPASSWORD);
}

}  // namespace
