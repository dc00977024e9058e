// The tokenizer CParser and the String helpers on any text.
//
// Input: a text; its first two bytes (when there are) also serve as the
// pattern and the replacement of the replacing helpers, and as the
// character the splitting helpers look for.
//
// Checked, for the tokenizer: two passes give the same tokens; a token cut
// to a buffer is the start of the whole token; counting without a buffer
// finds as many tokens; no token holds a quote; a text without quotes
// gives its blank-separated words. For the helpers: what each one gives
// against the plain definitions (splits put back together, comparisons
// ignoring case, replacements, the leading integer of a number's text).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CParser.h"
#include "CaseFold.h"
#include "FuzzSupport.h"
#include "UtilkitString.h"

using fuzzsupport::Show;

namespace {

std::vector<std::string> Tokens(CParser& parser, int nSize) {
  std::vector<std::string> vTokens;
  std::vector<char> vBuffer(static_cast<std::size_t>(nSize > 0 ? nSize : 1));
  while (parser.Next(nSize > 0 ? vBuffer.data() : nullptr, nSize))
    vTokens.push_back(nSize > 0 ? std::string(vBuffer.data()) : std::string());
  return vTokens;
}

void CheckParser(const std::string& sText) {
  const std::string sLine = sText.substr(0, sText.find('\0'));
  CParser parser(sLine.c_str());
  const std::vector<std::string> vWhole = Tokens(parser, 1 << 16);
  parser.Load(sLine.c_str());
  FUZZ_CHECK(Tokens(parser, 1 << 16) == vWhole, "a second pass gives other tokens");
  for (int nSize : {0, 1, 2, 7}) {
    parser.Load(sLine.c_str());
    const std::vector<std::string> vCut = Tokens(parser, nSize);
    FUZZ_CHECK(vCut.size() == vWhole.size(), "%zu tokens, %zu with buffers of %d", vWhole.size(),
               vCut.size(), nSize);
    for (std::size_t i = 0; nSize > 0 && i < vCut.size(); ++i)
      FUZZ_CHECK(vCut[i] == vWhole[i].substr(0, static_cast<std::size_t>(nSize - 1)),
                 "token %zu cut to %d is %s", i, nSize, Show(vCut[i]).c_str());
  }
  for (const std::string& sToken : vWhole)
    FUZZ_CHECK(sToken.find('"') == std::string::npos, "token with a quote: %s",
               Show(sToken).c_str());
  if (sLine.find('"') != std::string::npos) return;
  std::vector<std::string> vWords;
  std::string sWord;
  for (char c : sLine + " ") {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!sWord.empty()) vWords.push_back(sWord);
      sWord.clear();
    } else {
      sWord += c;
    }
  }
  FUZZ_CHECK(vWhole == vWords, "the words of %s are not its tokens", Show(sLine).c_str());
}

String Lowered(const std::string& sText) {
  String s(sText);
  return s.lower();
}

// On the text up to its first NUL: the comparisons take C strings.
void CheckStrings(const std::string& sInput) {
  const std::string sText = sInput.substr(0, sInput.find('\0'));
  const char c = sText.empty() ? 'x' : sText[0];
  const std::string sFrom = sText.substr(0, sText.size() > 1 ? 2 : sText.size());
  const std::string sTo = sText.size() > 2 ? sText.substr(2, 1) : std::string();
  const String s(sText);

  for (int iLast = 0; iLast < 2; ++iLast) {
    String sLeft("old"), sRight("old");
    const bool bFound = iLast ? s.rsplit(c, sLeft, sRight) : s.split(c, sLeft, sRight);
    const std::string::size_type nAt = iLast ? sText.rfind(c) : sText.find(c);
    FUZZ_CHECK(bFound == (nAt != std::string::npos), "split found nothing");
    FUZZ_CHECK(bFound ? sLeft + c + sRight == s : (sLeft == s && sRight.empty()),
               "split of %s at %s", Show(sText).c_str(), Show(std::string(1, c)).c_str());
    String sSelf(sText), sOther;
    if (iLast)
      sSelf.rsplit(c, sSelf, sOther);
    else
      sSelf.split(c, sSelf, sOther);
    FUZZ_CHECK(sSelf == sLeft && sOther == sRight, "split into itself");
  }

  String sUpper(sText), sLower(sText);
  sUpper.upper();
  sLower.lower();
  FUZZ_CHECK(
      s.strcmpi(sUpper.c_str()) && s.strcmpi(sLower.c_str()) && sUpper.strcmpi(sLower.c_str()),
      "%s differs from its own case forms", Show(sText).c_str());
  FUZZ_CHECK(Lowered(sLower) == sLower && String(sUpper).upper() == sUpper,
             "changing the case twice changes it again");
  const String sOther(sTo + sText);
  FUZZ_CHECK(s.strcmpi(sOther.c_str()) == sOther.strcmpi(s.c_str()), "strcmpi is not symmetric");
  FUZZ_CHECK(s.strcmpi(sOther.c_str()) == (sLower == String(sOther).lower()),
             "strcmpi is not equality of the lower forms");

  for (std::size_t n = 0; n <= sText.size() && n < 4; ++n)
    FUZZ_CHECK(s.endwith(sText.substr(sText.size() - n).c_str()), "no end with its last %zu", n);

  // Replacements: as many as the pattern occurs without overlapping, and
  // the ignoring-case form is the plain one on the lower-case texts.
  String sReplaced(sText);
  const int iCount = sReplaced.replaceall(sFrom.c_str(), sTo.c_str());
  int iExpected = 0;
  std::string sExpected;
  if (sFrom.empty()) {
    sExpected = sText;
  } else {
    std::string::size_type nDone = 0;
    for (std::string::size_type nAt = sText.find(sFrom); nAt != std::string::npos;
         nAt = sText.find(sFrom, nDone)) {
      sExpected += sText.substr(nDone, nAt - nDone) + sTo;
      nDone = nAt + sFrom.size();
      ++iExpected;
    }
    sExpected += sText.substr(nDone);
  }
  FUZZ_CHECK(iCount == iExpected && sReplaced == sExpected, "replaceall of %s by %s in %s",
             Show(sFrom).c_str(), Show(sTo).c_str(), Show(sText).c_str());
  String sIgnoring(sText);
  const int iIgnoring = sIgnoring.ireplaceall(sFrom.c_str(), sTo.c_str());
  String sPlainLower = Lowered(sText);
  const int iPlainLower = sPlainLower.replaceall(Lowered(sFrom).c_str(), Lowered(sTo).c_str());
  FUZZ_CHECK(iIgnoring == iPlainLower && Lowered(sIgnoring) == sPlainLower,
             "ireplaceall of %s by %s in %s", Show(sFrom).c_str(), Show(sTo).c_str(),
             Show(sText).c_str());

  // format keeps any text whole, and toi reads back printed numbers.
  String sFormatted;
  sFormatted.format("<%s>", s.c_str());
  FUZZ_CHECK(sFormatted == "<" + std::string(s.c_str()) + ">", "format lost text");
  int iNumber = 0;
  std::memcpy(&iNumber, (sText + std::string(4, '\0')).data(), 4);
  FUZZ_CHECK(String(std::to_string(iNumber)).toi() == iNumber, "toi of %d", iNumber);
  FUZZ_CHECK(String(" \t" + std::to_string(iNumber) + sTo).toi() == iNumber ||
                 (!sTo.empty() && sTo[0] >= '0' && sTo[0] <= '9'),
             "toi of %d after blanks", iNumber);
  s.toi();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* lpData, std::size_t nSize) {
  const std::string sText = fuzzsupport::Input(lpData, nSize);
  CheckParser(sText);
  CheckStrings(sText);
  return 0;
}
