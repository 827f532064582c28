// The popup menu of the active document signing control in the Word host, with the real mouse and
// keyboard: where it opens, what each entry does (Secure Print, Signature Info, Download, About),
// and what the Signature Information and certificate dialogs show.
#include "ByteBuilder.h"
#include "CertificateTexts.h"
#include "GuiDriver.h"
#include "RecordingBrowser.h"
#include "signed_document_test.h"

#include <MarlinTk.h>
#include <marlin/RegKey.h>

#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using control_testing::ChooserSeen;
using control_testing::ControlProperties;
using control_testing::kPassword;
using control_testing::PrintedPage;
using control_testing::SignedDocumentTest;
using marlin_testing::Describe;
using marlin_testing::Face;
using marlin_testing::FaceName;
using marlin_testing::Hue;
using marlin_testing::PixelGrid;
using marlin_testing::ShownFace;
using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;
using wordhost_testing::Wide;

constexpr char kWebSite[] = "https://www.lumeda.example/";
constexpr char kDownloadPage[] = "https://www.lumeda.example/download/sign_and_view/index.asp?A=1";

// The menu's entries in order, as many presses of the Down key from an unselected menu reach them.
enum Entry { kSecurePrint = 1, kSignatureInfo = 2, kDownload = 3, kAbout = 4 };

// The dialogs' items.
constexpr int kWebSiteButton = 204, kCertificateButton = 206, kSignerName = 207, kSigningDate = 208,
              kStatus = 209, kAuthenticPicture = 210, kModifiedPicture = 211,
              kCertificateValue = 212;

class ControlMenu : public SignedDocumentTest {
 protected:
  // Opens `path`, optionally edits, saves under another name and reopens it, and activates its
  // control on the screen; the control's window, or null.
  HWND ControlOfDocument(const std::string& path, bool change) {
    std::string opened = path;
    if (change) {
      ComPtr<IDispatch> document = Open(path);
      if (!document) return nullptr;
      control_testing::ChangeOneCharacter(document.Get());
      opened = folder_.File("changed.whd");
      EXPECT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(Wide(opened))}).Ok());
      EXPECT_TRUE(marlin::Call(document.Get(), L"Close", {Variant(0)}).Ok());
    }
    document_ = Open(opened);
    if (!document_) return nullptr;
    ComPtr<IDispatch> shape = ControlShape(document_.Get());
    return shape ? ActivateOnScreen(shape.Get()) : nullptr;
  }

  // Opens the menu and chooses the entry `downs` presses of the Down key reach.
  static void Choose(HWND control, int downs) {
    HWND menu = marlin_testing::RightClickForMenu(control);
    ASSERT_NE(menu, nullptr) << "the right click opened a popup menu";
    marlin_testing::PressKey(VK_DOWN, downs);
    marlin_testing::PressKey(VK_RETURN);
    EXPECT_TRUE(marlin_testing::WaitUntilGone(menu, 5000));
  }

  std::string PrintedPagePath(int job) const {
    return folder_.File("printer") + "\\Job" + std::to_string(job) + "\\page1.emf";
  }
  // The first page of print job `job`, once it is there (or after a while).
  PixelGrid PrintedJob(int job) const {
    const std::string path = PrintedPagePath(job);
    for (int i = 0; i < 100 && !control_testing::FileExists(path); ++i) Sleep(50);
    marlin_testing::PumpMessages(200);
    return PrintedPage(path);
  }

  void ReleaseObjects() override { document_.Reset(); }

  // Made before the host starts (the fixture's SetUp), which inherits the browser's log.
  marlin_testing::ScopedRecordingBrowser browser_{folder_.File("browser.txt")};
  ComPtr<IDispatch> document_;
};

// ---------------------------------------------------------------------------------------------
// The menu

// Down from an unselected menu reaches the entries in order and, after the fourth, wraps to the
// first again: the menu has these four entries and no other.
TEST_F(ControlMenu, ARightClickOpensTheMenuWhereTheMouseIsAndEachEntryDoesItsCommand) {
  ASSERT_TRUE(browser_.Registered());
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  HWND control = ControlOfDocument(signedCopy, false);
  ASSERT_NE(control, nullptr);
  const DWORD host = marlin_testing::ProcessOfWindow(control);

  {
    SCOPED_TRACE("where the menu opens");
    POINT at = {};
    HWND menu = marlin_testing::RightClickForMenu(control, &at);
    ASSERT_NE(menu, nullptr);
    RECT r = {};
    GetWindowRect(menu, &r);
    EXPECT_LE(std::abs(r.left - at.x), 2) << "the menu's left edge at the click";
    EXPECT_LE(std::abs(r.top - at.y), 2) << "the menu's top edge at the click";
    marlin_testing::PressKey(VK_ESCAPE);
    ASSERT_TRUE(marlin_testing::WaitUntilGone(menu, 5000));
  }
  {
    SCOPED_TRACE("Secure Print");
    Choose(control, kSecurePrint);
    EXPECT_FALSE(PrintedJob(1).Empty()) << "the document was printed";
  }
  {
    SCOPED_TRACE("Signature Info...");
    Choose(control, kSignatureInfo);
    HWND info = marlin_testing::WaitForWindowOf(host, "Signature Information");
    ASSERT_NE(info, nullptr);
    marlin_testing::Click(GetDlgItem(info, IDOK));
    EXPECT_TRUE(marlin_testing::WaitUntilGone(info));
  }
  {
    SCOPED_TRACE("Download Lumeda");
    Choose(control, kDownload);
    const std::vector<std::string> starts = browser_.Starts(1);
    ASSERT_EQ(starts.size(), 1u) << "the browser was started once";
    EXPECT_TRUE(marlin_testing::EndsWith(starts[0], kDownloadPage)) << starts[0];
  }
  {
    SCOPED_TRACE("&About Lumeda... and its Web Site button");
    Choose(control, kAbout);
    HWND about = marlin_testing::WaitForWindowOf(host, "About Lumeda");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(marlin_testing::ItemText(about, kWebSiteButton), "&Web Site...");
    marlin_testing::Click(GetDlgItem(about, kWebSiteButton));
    EXPECT_TRUE(marlin_testing::WaitUntilGone(about)) << "the button closes the box";
    const std::vector<std::string> starts = browser_.Starts(2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(marlin_testing::EndsWith(starts[1], kWebSite)) << starts[1];
  }
  {
    SCOPED_TRACE("past the last entry, the first again");
    Choose(control, kAbout + kSecurePrint);
    EXPECT_FALSE(PrintedJob(2).Empty()) << "Secure Print again";
  }
}

// ---------------------------------------------------------------------------------------------
// Secure Print

// Where the control's marks are on a page: the smallest rectangle around its blue and green pixels.
RECT InkBox(const PixelGrid& page) {
  RECT box = {page.Width(), page.Height(), -1, -1};
  for (int y = 0; y < page.Height(); ++y) {
    for (int x = 0; x < page.Width(); ++x) {
      const COLORREF c = page.At(x, y);
      if (!marlin_testing::IsHue(c, Hue::kBlue) && !marlin_testing::IsHue(c, Hue::kGreen)) continue;
      box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x),
             std::max<LONG>(box.bottom, y)};
    }
  }
  return box;
}

int CountIn(const PixelGrid& page, Hue hue, const RECT& area) {
  int count = 0;
  for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, page.Height()); ++y) {
    for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, page.Width()); ++x)
      count += marlin_testing::IsHue(page.At(x, y), hue) ? 1 : 0;
  }
  return count;
}

// The verified control prints its signature without the caption, the changed one its invalid
// picture; an ordinary print afterwards shows the safe picture again, also after a secure print
// whose printer failed.
TEST_F(ControlMenu, SecurePrintPrintsTheLiveFaceForThatPrintAlone) {
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  const struct {
    const char* name;
    bool change;
    Face shown;
  } cases[] = {{"verified", false, Face::kVerified}, {"changed", true, Face::kInvalid}};
  int job = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND control = ControlOfDocument(signedCopy, c.change);
    ASSERT_NE(control, nullptr);
    PixelGrid shown;
    ASSERT_STREQ(FaceName(ShownFace(control, c.shown, &shown)), FaceName(c.shown))
        << Describe(shown);

    Choose(control, kSecurePrint);
    const PixelGrid secure = PrintedJob(++job);
    ASSERT_FALSE(secure.Empty());
    ASSERT_TRUE(marlin::Call(document_.Get(), L"PrintOut").Ok());
    const PixelGrid ordinary = PrintedJob(++job);
    ASSERT_FALSE(ordinary.Empty());

    EXPECT_LT(secure.Count(Hue::kBlue), marlin_testing::kStrayPixels) << Describe(secure);
    if (c.shown == Face::kVerified) {
      EXPECT_GE(secure.Count(Hue::kGreen), marlin_testing::kMarkPixels) << "the signature";
      EXPECT_LT(secure.Count(Hue::kRed), marlin_testing::kStrayPixels) << Describe(secure);
      // The caption would run along the bottom of the control's box, which the ordinary print's
      // blue caption marks.
      const RECT box = InkBox(ordinary);
      const RECT captionBand = {box.left, box.bottom - (box.bottom - box.top) / 4, box.right,
                                box.bottom + 1};
      EXPECT_GE(CountIn(ordinary, Hue::kBlue, captionBand), marlin_testing::kMarkPixels)
          << "the band holds the ordinary print's caption";
      EXPECT_LT(CountIn(secure, Hue::kDark, captionBand), marlin_testing::kStrayPixels)
          << "no caption under the signature";
    } else {
      EXPECT_GE(secure.Count(Hue::kRed), marlin_testing::kMarkPixels) << Describe(secure);
    }
    EXPECT_GE(ordinary.Count(Hue::kBlue), marlin_testing::kMarkPixels)
        << "the safe picture again: " << Describe(ordinary);
    EXPECT_LT(ordinary.Count(Hue::kRed), marlin_testing::kStrayPixels) << Describe(ordinary);
    EXPECT_STREQ(FaceName(ShownFace(control, c.shown, &shown)), FaceName(c.shown))
        << "the window shows the control as before: " << Describe(shown);
    marlin::Call(document_.Get(), L"Close", {Variant(0)});
    document_.Reset();
  }

  SCOPED_TRACE("a printer that fails");
  HWND control = ControlOfDocument(signedCopy, false);
  ASSERT_NE(control, nullptr);
  // A file where the printer's folder should be: no job can be made below it.
  const std::string blocked = folder_.File("not-a-folder");
  ASSERT_TRUE(marlin_testing::WriteFileBytes(blocked, {'x'}));
  ASSERT_TRUE(hostSettings_.Set("PrinterFolder", blocked));
  EXPECT_FALSE(marlin::Call(document_.Get(), L"PrintOut").Ok()) << "the printer fails";
  Choose(control, kSecurePrint);
  marlin_testing::PumpMessages(300);
  ASSERT_TRUE(hostSettings_.Set("PrinterFolder", folder_.File("printer")));
  ASSERT_TRUE(marlin::Call(document_.Get(), L"PrintOut").Ok());
  const PixelGrid ordinary = PrintedJob(++job);
  ASSERT_FALSE(ordinary.Empty());
  EXPECT_GE(ordinary.Count(Hue::kBlue), marlin_testing::kMarkPixels)
      << "the safe picture: " << Describe(ordinary);
}

// ---------------------------------------------------------------------------------------------
// Signature Information and the certificate

std::string LocalDate(time_t when) {
  struct tm local = {};
  if (localtime_s(&local, &when) != 0) return "?";
  char text[101] = {};
  std::strftime(text, sizeof text, "%B %d, %Y", &local);
  return text;
}

// A UTC date as the certificate dialog shows it: the wall-clock value, without a zone.
std::string LongForm(const FILETIME& utc) {
  SYSTEMTIME t = {};
  FileTimeToSystemTime(&utc, &t);
  return marlin_testing::CertificateDateText(t);
}

// The certificate of the identity in signature file `path`, as CryptoAPI reads it: the rows of the
// certificate dialog in order (serial number, issuer, valid from, valid to, subject, thumbprint).
std::vector<std::string> CertificateRows(const std::string& path) {
  VekGLYFile file;
  if (file.Open(path.c_str(), kPassword, "") != MTK_OK) return {};
  const std::vector<uint8_t> der = marlin_testing::IdentityCertificate(*file.m_pDigId);
  PCCERT_CONTEXT certificate =
      CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
  if (!certificate) return {};
  std::vector<std::string> rows;
  rows.push_back(marlin_testing::SerialNumberText(certificate->pCertInfo->SerialNumber));
  for (CERT_NAME_BLOB* name : {&certificate->pCertInfo->Issuer, &certificate->pCertInfo->Subject}) {
    char text[512] = {};
    CertNameToStrA(X509_ASN_ENCODING, name, CERT_X500_NAME_STR, text, sizeof text);
    rows.push_back(text);
  }
  rows.insert(rows.begin() + 2, LongForm(certificate->pCertInfo->NotBefore));
  rows.insert(rows.begin() + 3, LongForm(certificate->pCertInfo->NotAfter));
  rows.push_back(marlin_testing::ThumbprintText(certificate));
  CertFreeCertificateContext(certificate);
  return rows;
}

// Signed just now: the dialog names the signer and today's date, and its certificate button shows
// the signer's certificate row by row.
TEST_F(ControlMenu, SignatureInfoNamesTheSignerTheDateAndShowsTheCertificate) {
  const time_t before = time(nullptr);
  ChooserSeen seen;
  const ControlProperties properties =
      PropertiesOf(SignSampleDocument(folder_.File("signed.whd"), &seen));
  const time_t after = time(nullptr);
  ASSERT_FALSE(properties.token.empty());
  ComPtr<IDispatch> shape = ControlShape(Object(marlin::Get(word_.Get(), L"ActiveDocument")).Get());
  ASSERT_TRUE(shape);
  HWND control = ControlOnScreen(shape.Get());
  ASSERT_NE(control, nullptr);

  Choose(control, kSignatureInfo);
  HWND info = marlin_testing::WaitForWindowOf(marlin_testing::ProcessOfWindow(control),
                                              "Signature Information");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(marlin_testing::ItemText(info, kStatus), "This document is authentic.");
  EXPECT_EQ(marlin_testing::ItemText(info, kSignerName), "Jane Doe");
  const std::string date = marlin_testing::ItemText(info, kSigningDate);
  EXPECT_TRUE(date == LocalDate(before) || date == LocalDate(after)) << date;
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(info, kAuthenticPicture)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(info, kModifiedPicture)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(info, kCertificateButton)));

  const std::vector<std::string> expected = CertificateRows(SignatureFile());
  ASSERT_EQ(expected.size(), 6u);
  marlin_testing::Click(GetDlgItem(info, kCertificateButton));
  HWND certificate = marlin_testing::WaitForWindowOf(marlin_testing::ProcessOfWindow(control),
                                                     "Certificate Information");
  ASSERT_NE(certificate, nullptr) << "the certificate dialog opened";
  const char* const fields[] = {"Serial Number", "Issuer",  "Valid From",
                                "Valid To",      "Subject", "Thumbprint"};
  for (size_t row = 0; row < expected.size(); ++row) {
    marlin_testing::PressKey(VK_DOWN);
    marlin_testing::PumpMessages(100);
    EXPECT_EQ(marlin_testing::ItemText(certificate, kCertificateValue), expected[row])
        << fields[row];
  }
  EXPECT_EQ(expected[1], "CN=Jane Doe");
  marlin_testing::Click(GetDlgItem(certificate, IDOK));
  EXPECT_TRUE(marlin_testing::WaitUntilGone(certificate));
  marlin_testing::Click(GetDlgItem(info, IDOK));
  EXPECT_TRUE(marlin_testing::WaitUntilGone(info));
}

TEST_F(ControlMenu, SignatureInfoOfAChangedDocumentSaysSoAndNamesNobody) {
  const std::string signedCopy = SignedDocument();
  ASSERT_FALSE(signedCopy.empty());
  HWND control = ControlOfDocument(signedCopy, true);
  ASSERT_NE(control, nullptr);
  PixelGrid shown;
  ASSERT_STREQ(FaceName(ShownFace(control, Face::kInvalid, &shown)), FaceName(Face::kInvalid))
      << Describe(shown);

  Choose(control, kSignatureInfo);
  HWND info = marlin_testing::WaitForWindowOf(marlin_testing::ProcessOfWindow(control),
                                              "Signature Information");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(marlin_testing::ItemText(info, kStatus),
            "This document was modified since it was signed.");
  EXPECT_EQ(marlin_testing::ItemText(info, kSignerName), "Unknown");
  EXPECT_EQ(marlin_testing::ItemText(info, kSigningDate), "Unknown");
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(info, kAuthenticPicture)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(info, kModifiedPicture)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(info, kCertificateButton)));
  marlin_testing::Click(GetDlgItem(info, IDOK));
  EXPECT_TRUE(marlin_testing::WaitUntilGone(info));
}

}  // namespace
