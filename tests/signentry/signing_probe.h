// What the signing entry's tests read back from a document in the Word host.
#pragma once

#include "word_test_support.h"

#include <marlin/Automation.h>

namespace signentry_testing {

constexpr wchar_t kControlProgId[] = L"MARLIN.MarlinCtrl.1";
constexpr wchar_t kLinkText[] = L"Get the Lumeda viewer now!";
constexpr char kWelcomeCaption[] = "Lumeda Electronic Signature";
// The password of the signature files the tests make.
constexpr char kPassword[] = "Correct-Horse-7";
// The sample document's empty line, where the user puts the insertion point to sign.
constexpr wchar_t kDocumentText[] = L"Order 7.\rSigned below.\r\rThank you.";
constexpr long kEmptyLine = 23;

// How many of the document's inline shapes hold the signing control.
inline long SigningControls(IDispatch* document) {
  using wordhost_testing::Object;
  marlin::ComPtr<IDispatch> shapes = Object(marlin::Get(document, L"InlineShapes"));
  const long count = marlin::Get(shapes.Get(), L"Count").value.AsLong();
  long controls = 0;
  for (long i = 1; i <= count; ++i) {
    marlin::ComPtr<IDispatch> shape =
        Object(marlin::Call(shapes.Get(), L"Item", {marlin::Variant(i)}));
    marlin::ComPtr<IDispatch> format = Object(marlin::Get(shape.Get(), L"OLEFormat"));
    if (format && marlin::Get(format.Get(), L"ProgID").value.AsText() == kControlProgId) ++controls;
  }
  return controls;
}

}  // namespace signentry_testing
