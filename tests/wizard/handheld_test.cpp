// The wizard's handheld side against the stand-ins of the Palm desktop libraries
// (testing/handheld): each test makes a Palm desktop folder with the stand-in libraries and an
// installation folder whose name has a space, points the registry at both (in a private copy of
// the user's registry), and reads back the calls the stand-ins logged and the files left behind.
#include "Handheld.h"
#include "ScopedUserKey.h"
#include "TempDir.h"

#include <marlin/HexText.h>
#include <marlin/RegKey.h>
#include <marlin/SettingsKey.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using marlin_testing::ScopedUserKey;
using wizard::CeInstallerStart;
using wizard::PalmInstall;

// The tests delete this key below HKEY_CURRENT_USER. Its "Path" value names the Palm desktop
// folder.
constexpr char kPalmKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
constexpr char kCeObjects[] =
    "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects";
// Lies below kCeObjects, so removing that tree removes this key too.
constexpr char kCeSignatureObject[] =
    "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects\\LumedaSig";

// SamePath and the exact log comparisons treat "/" and "\" as different characters, so paths that
// come in from the build are brought to one form first.
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

const std::string kCondmgr = Backslashed(MARLIN_STANDIN_CONDMGR);
const std::string kInstaide = Backslashed(MARLIN_STANDIN_INSTAIDE);
const std::string kHsapi = Backslashed(MARLIN_STANDIN_HSAPI);
const std::string kRecorder = Backslashed(MARLIN_STANDIN_RECORDER);

// True for a folder as well as for a file.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteText(const std::string& path, const std::string& text) {
  return marlin_testing::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = marlin_testing::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A file that does not exist gives no lines, so an empty result also stands for "nothing was
// logged" or "nothing was registered".
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// compare() clamps the count to the text's length, so a text shorter than `start` is simply
// unequal and nothing is thrown.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Ignores case only. A relative or short form of the same path counts as different.
bool SamePath(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// The calls without the handles the conduit manager handed out, which differ from run to run.
std::vector<std::string> WithoutHandles(std::vector<std::string> calls) {
  for (std::string& call : calls) {
    const size_t handle = call.find(" handle=");
    // Cuts from " handle=" to the end of the line, so "CmGetConduitByCreator creator=sti1
    // handle=..." becomes equal to kAskConduit. A line without a handle, logged when no conduit
    // was found, stays as it is.
    if (StartsWith(call, "CmGetConduitByCreator ") && handle != std::string::npos)
      call.erase(handle);
  }
  return calls;
}

// How the recording program was started, from its line in the log:
// "Started program=<path> dir=<folder> command=<command line>".
struct StartRecord {
  std::string program;
  std::string folder;
  std::string command;
};

// Finds the labels instead of splitting at blanks, because the paths themselves contain blanks. An
// empty line, which is what WaitForStart gives after its time is up, fails here and leaves `start`
// unchanged.
bool ParseStart(const std::string& line, StartRecord* start) {
  const size_t program = line.find("Started program=");
  const size_t folder = line.find(" dir=");
  const size_t command = line.find(" command=");
  if (program != 0 || folder == std::string::npos || command == std::string::npos ||
      command < folder)
    return false;
  // 16, 5 and 9 are the lengths of "Started program=", " dir=" and " command=". The order checked
  // above keeps the length of the folder part from wrapping below zero.
  start->program = line.substr(16, folder - 16);
  start->folder = line.substr(folder + 5, command - folder - 5);
  start->command = line.substr(command + 9);
  return true;
}

// The conduit record as the Palm desktop expects it, built field by field.
std::string ConduitRecordHex() {
  // The zero fill supplies the end of each text copied in below without its terminator, as well as
  // the fields that are not set.
  std::vector<uint8_t> record(84, 0);
  // Writes the lowest byte first whatever the machine's byte order: 100 becomes 64 00 00 00.
  const auto u32 = [&record](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  u32(0, 100);
  // The record's own size in bytes, the same 84 as the vector above; both change together.
  u32(4, 84);
  u32(8, 1);
  std::memcpy(&record[12], "sti1", 4);
  u32(20, 2);
  // Offsets of seven zero-terminated texts, which follow directly after the offset table (24 + 7 *
  // 4 = 52). "signcond.dll" takes 12 bytes and a zero, so the next text starts at 65; "Sign" ends
  // at 69, the texts at 70, 71 and 72 are single zeros, "Signature" fills 73 to 82, and the last
  // zero at 83 closes the 84 bytes. A changed text length moves every later offset.
  const uint32_t textsAt[] = {52, 65, 70, 71, 72, 73, 83};
  for (size_t i = 0; i < 7; ++i) u32(24 + 4 * i, textsAt[i]);
  std::memcpy(&record[52], "signcond.dll", 12);
  std::memcpy(&record[65], "Sign", 4);
  std::memcpy(&record[73], "Signature", 9);
  return marlin::HexText(record.data(), record.size(), false);
}

// A Palm desktop folder with the stand-in libraries and an "Add-on" folder, and an installation
// folder with the product's Palm files, the Windows CE installer (a program that records its
// start) and a "GLYi" folder; the registry names both. The stand-ins log into calls.log.
class HandheldTest : public ::testing::Test {
 public:
  // A constructor cannot use the ASSERT macros, so the outcome of the preparation is kept in
  // prepared_ and SetUp checks it.
  HandheldTest()
      : palm_(root_.File("Palm Desktop")),
        install_(root_.File("Lumeda Install")),
        log_(root_.File("calls.log")) {
    // These results are not looked at: without the Palm desktop folder or the installation's
    // "Palm" folder, the copies into them fail and prepared_ stays false.
    CreateDirectoryA(palm_.c_str(), nullptr);
    CreateDirectoryA(Palm("Add-on").c_str(), nullptr);
    CreateDirectoryA(install_.c_str(), nullptr);
    CreateDirectoryA(Install("Palm").c_str(), nullptr);
    CreateDirectoryA(Install("GLYi").c_str(), nullptr);
    // The chain stops at the first step that fails. TRUE makes CopyFileA refuse to overwrite, so a
    // leftover library would show up as a failed preparation.
    prepared_ = CopyFileA(kCondmgr.c_str(), Palm("condmgr.dll").c_str(), TRUE) &&
                CopyFileA(kInstaide.c_str(), Palm("instaide.dll").c_str(), TRUE) &&
                CopyFileA(kHsapi.c_str(), Install("Palm\\hsapi.dll").c_str(), TRUE) &&
                CopyFileA(kRecorder.c_str(), Install("CEsetup.exe").c_str(), TRUE) &&
                WriteText(Install("Palm\\signcond.dll"), "the conduit") &&
                WriteText(Install("Palm\\signature.prc"), "the application") &&
                palmKey_.Set("Path", palm_) && settings_.Set("InstallPath", install_) &&
                SetEnvironmentVariableA("MARLIN_HANDHELD_LOG", log_.c_str());
    // The starting point of every test here: exactly one HotSync user and no call told to fail.
    // Tests that need something else change it afterwards.
    SetUsers("Jane Doe");
    FailCalls(nullptr);
  }

  // The environment belongs to the process, not to the fixture, so the variables would otherwise
  // reach the next test. The members are destroyed after this body, so the folders go while root_
  // still exists.
  ~HandheldTest() override {
    SetEnvironmentVariableA("MARLIN_HANDHELD_LOG", nullptr);
    SetEnvironmentVariableA("MARLIN_HANDHELD_FAIL", nullptr);
    SetEnvironmentVariableA("MARLIN_HOTSYNC_USERS", nullptr);
    marlin_testing::RemoveTree(palm_);
    marlin_testing::RemoveTree(install_);
  }

  // A fatal failure here keeps the test body from running on a half-made folder.
  void SetUp() override { ASSERT_TRUE(prepared_); }

  std::string Palm(const std::string& name) const { return palm_ + "\\" + name; }
  std::string Install(const std::string& name) const { return install_ + "\\" + name; }

  // Several users are separated by commas.
  void SetUsers(const char* users) { SetEnvironmentVariableA("MARLIN_HOTSYNC_USERS", users); }
  // Takes the name of the call that is to fail; nullptr removes the variable, so that calls
  // succeed again.
  void FailCalls(const char* entries) { SetEnvironmentVariableA("MARLIN_HANDHELD_FAIL", entries); }

  // Registers a conduit with the stand-in conduit manager, as an earlier installation did.
  bool RegisterConduit(const std::string& creator) {
    // Appends one line, "<creator> <record in hex>", so conduits registered earlier stay. The
    // stream closes on return, which puts the line into the file before a library reads it.
    std::ofstream registry(Palm("conduits.txt"), std::ios::app);
    registry << creator << ' ' << ConduitRecordHex() << '\n';
    return static_cast<bool>(registry);
  }
  // The blank after "sti1" makes the whole creator match, not just its beginning. Without the file
  // the answer is no.
  bool ConduitRegistered() const {
    for (const std::string& line : Lines(Palm("conduits.txt")))
      if (StartsWith(line, "sti1 ")) return true;
    return false;
  }
  // A content other than the default lets a test tell a file that was kept from one the wizard
  // copied over it.
  bool PlaceApplication(const std::string& content = "the application") {
    return WriteText(Palm("Add-on\\signature.prc"), content);
  }

  std::vector<std::string> Calls() const { return Lines(log_); }
  // Calls() reads the whole log each time, so a test with several runs deletes the log in between
  // to see one run alone. There may be no log yet, which is why the result is ignored.
  void ForgetCalls() { DeleteFileA(log_.c_str()); }

  // The record of a program the shell started, once it is there (or empty after a few seconds).
  std::string WaitForStart() const {
    // The started program is a process of its own and may write its line after the wizard's call
    // has returned. 200 rounds of 50 ms wait about ten seconds at most.
    for (int i = 0; i < 200; ++i) {
      for (const std::string& line : Calls())
        if (StartsWith(line, "Started ")) return line;
      Sleep(50);
    }
    return std::string();
  }

  // None of the Palm desktop libraries is still loaded.
  bool LibrariesFreed() const {
    // Full paths, so that a library of the same name loaded from elsewhere does not count.
    for (const std::string& library :
         {Palm("condmgr.dll"), Palm("instaide.dll"), Install("Palm\\hsapi.dll")})
      if (GetModuleHandleA(library.c_str())) return false;
    return true;
  }

  // The queued file is the copy in the "Add-on" folder, not the original in the installation
  // folder.
  std::string InstallLine(const std::string& user) const {
    return "PltInstallFile user=" + user + " file=" + Palm("Add-on\\signature.prc");
  }

  // Members are built in this order and destroyed in reverse: the private hive must be in place
  // before the two keys write into it and must outlast them, and root_ must exist before the three
  // paths are made from it. They are public because the lambdas in the case tables, which are not
  // members, use them.
  marlin_testing::PrivateUserHive hive_;
  ScopedUserKey palmKey_{kPalmKey};
  ScopedUserKey settings_{marlin::kSettingsKeyPath};
  marlin_testing::ScopedTempDir root_;
  std::string palm_;
  std::string install_;
  std::string log_;
  bool prepared_ = false;
};

// The first line of an InstallPalm run that gets as far as calling the libraries, with kRestart as
// the last, whether the run succeeds or fails.
const char kStop[] = "HsSetAppStatus status=0 flags=0";
const char kRestart[] = "HsSetAppStatus status=2 flags=0";
// The complete line when no conduit is found. When one is found, " handle=<pointer>" follows.
const char kAskConduit[] = "CmGetConduitByCreator creator=sti1";

// --- PalmInstalled ------------------------------------------------------------------------------

TEST_F(HandheldTest, PalmInstalledAsksTheConduitManagerAndFreesWhatItHandsBack) {
  ASSERT_TRUE(RegisterConduit("sti1"));
  ASSERT_TRUE(PlaceApplication());
  EXPECT_TRUE(wizard::PalmInstalled());
  EXPECT_TRUE(LibrariesFreed());

  const std::vector<std::string> calls = Calls();
  // A single line: asking whether the software is there neither stops HotSync nor looks up users.
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(StartsWith(calls[0], std::string(kAskConduit) + " handle="));
  // The stand-in handed back its record in a global block; the wizard freed it.
  void* handed = nullptr;
  ASSERT_EQ(std::sscanf(calls[0].c_str() + std::strlen(kAskConduit) + 8, "%p", &handed), 1);
  ASSERT_NE(handed, nullptr);
  // GlobalFlags reports GMEM_INVALID_HANDLE for a block that is no longer allocated.
  EXPECT_EQ(GlobalFlags(static_cast<HGLOBAL>(handed)), static_cast<UINT>(GMEM_INVALID_HANDLE));
}

// `name` becomes part of the test's name, so it must be unique in its table and hold only letters,
// digits and underscores.
struct NotInstalledCase {
  const char* name;
  std::function<void(HandheldTest&)> change;
};

// GoogleTest finds this overload by the argument's type; without it a failure would print the
// struct as raw bytes.
void PrintTo(const NotInstalledCase& c, std::ostream* out) { *out << c.name; }

class PalmNotInstalled : public HandheldTest,
                         public ::testing::WithParamInterface<NotInstalledCase> {};

// Starts from a complete installation and checks that it is recognised, so that the "no"
// afterwards can only come from the one change.
TEST_P(PalmNotInstalled, WhenAnyConditionFails) {
  ASSERT_TRUE(RegisterConduit("sti1"));
  ASSERT_TRUE(PlaceApplication());
  // This call also has to free the conduit manager, because some of the changes delete or
  // overwrite that file and Windows refuses this while the library is loaded.
  ASSERT_TRUE(wizard::PalmInstalled());
  GetParam().change(*this);
  EXPECT_FALSE(wizard::PalmInstalled());
  EXPECT_TRUE(LibrariesFreed());
}

// Each entry breaks one condition and leaves the others fulfilled.
INSTANTIATE_TEST_SUITE_P(
    EachCondition, PalmNotInstalled,
    ::testing::Values(
        NotInstalledCase{"NoPalmDesktopValue",
                         [](HandheldTest&) { RegDeleteTreeA(HKEY_CURRENT_USER, kPalmKey); }},
        NotInstalledCase{"PalmDesktopValueTooLong",
                         [](HandheldTest& t) {
                           // 261 characters: one more than the value may hold.
                           t.palmKey_.Set("Path", t.palm_ + std::string(261 - t.palm_.size(), 'x'));
                         }},
        NotInstalledCase{"PalmDesktopValueEmpty",
                         [](HandheldTest& t) { t.palmKey_.Set("Path", ""); }},
        NotInstalledCase{
            "NoInstallPath",
            [](HandheldTest&) { RegDeleteTreeA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath); }},
        NotInstalledCase{"NoConduitManager",
                         [](HandheldTest& t) { DeleteFileA(t.Palm("condmgr.dll").c_str()); }},
        NotInstalledCase{"ConduitManagerWithoutItsEntry",
                         [](HandheldTest& t) {
                           // A library that loads but does not export the conduit manager's
                           // function, so the lookup of the entry fails and not the loading. FALSE
                           // allows the overwriting.
                           CopyFileA(kHsapi.c_str(), t.Palm("condmgr.dll").c_str(), FALSE);
                         }},
        NotInstalledCase{"ConduitManagerFails",
                         [](HandheldTest& t) { t.FailCalls("CmGetConduitByCreator"); }},
        NotInstalledCase{"OnlyAnotherConduitRegistered",
                         [](HandheldTest& t) {
                           // RegisterConduit appends, so the line for "sti1" has to go first.
                           DeleteFileA(t.Palm("conduits.txt").c_str());
                           t.RegisterConduit("xyz1");
                         }},
        NotInstalledCase{
            "ApplicationNotInAddOn",
            [](HandheldTest& t) { DeleteFileA(t.Palm("Add-on\\signature.prc").c_str()); }},
        NotInstalledCase{"AddOnHoldsAFolderOfThatName",
                         [](HandheldTest& t) {
                           DeleteFileA(t.Palm("Add-on\\signature.prc").c_str());
                           // The path still exists, so a check that only asks whether something
                           // has this name would wrongly say yes.
                           CreateDirectoryA(t.Palm("Add-on\\signature.prc").c_str(), nullptr);
                         }}),
    [](const ::testing::TestParamInfo<NotInstalledCase>& info) { return info.param.name; });

// --- InstallPalm --------------------------------------------------------------------------------

TEST_F(HandheldTest, FirstInstallationForOneUserRegistersCopiesAndQueues) {
  EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kInstalled);
  // Compared as a whole, so an extra, missing or misplaced call fails the test. HotSync is stopped
  // before anything else, the conduit is registered before the application is queued, and index 0
  // is the only user.
  const std::vector<std::string> expected = {
      kStop,
      kAskConduit,
      "CmInstallConduit movable=1 record=" + ConduitRecordHex(),
      "PltGetUserCount",
      "PltGetUser index=0 size=250",
      InstallLine("Jane Doe"),
      kRestart,
  };
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(ReadText(Palm("signcond.dll")), "the conduit");
  EXPECT_EQ(ReadText(Palm("Add-on\\signature.prc")), "the application");
  EXPECT_TRUE(ConduitRegistered());
  EXPECT_TRUE(LibrariesFreed());
  // Ties the two functions together: what InstallPalm leaves behind satisfies each condition
  // PalmInstalled checks.
  EXPECT_TRUE(wizard::PalmInstalled());

  // Once installed, a second run installs nothing.
  ForgetCalls();
  // HotSync is stopped and restarted even when there is nothing to do, because the conduit is
  // asked about in between. That conduit is now found, so the log holds a handle that must be cut
  // off.
  EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kNothingToInstall);
  const std::vector<std::string> again = {kStop, kAskConduit, kRestart};
  EXPECT_EQ(WithoutHandles(Calls()), again);
  EXPECT_TRUE(LibrariesFreed());
}

TEST_F(HandheldTest, InstallsOnlyWhatIsMissing) {
  // Conduit registered, application missing: no conduit installation, and its library is not
  // copied either.
  ASSERT_TRUE(RegisterConduit("sti1"));
  // The two halves are decided separately: a registered conduit does not keep the missing
  // application from being copied and queued.
  EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kInstalled);
  const std::vector<std::string> applicationOnly = {kStop,
                                                    kAskConduit,
                                                    "PltGetUserCount",
                                                    "PltGetUser index=0 size=250",
                                                    InstallLine("Jane Doe"),
                                                    kRestart};
  EXPECT_EQ(WithoutHandles(Calls()), applicationOnly);
  EXPECT_FALSE(Exists(Palm("signcond.dll")));
  EXPECT_EQ(ReadText(Palm("Add-on\\signature.prc")), "the application");

  // Application in place, conduit missing: nothing queued, the application file kept as it was.
  DeleteFileA(Palm("conduits.txt").c_str());
  // Replaces the copy the first run made with a different text, so that an overwrite by the second
  // run would show.
  ASSERT_TRUE(PlaceApplication("the user's own copy"));
  ForgetCalls();
  EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kInstalled);
  const std::vector<std::string> expected = {
      kStop, kAskConduit, "CmInstallConduit movable=1 record=" + ConduitRecordHex(), kRestart};
  // No conduit is found this time, so there is no handle in the log to remove.
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(ReadText(Palm("Add-on\\signature.prc")), "the user's own copy");
  EXPECT_EQ(ReadText(Palm("signcond.dll")), "the conduit");
}

TEST_F(HandheldTest, AnExistingConduitLibraryIsNotReplaced) {
  // The library is present but its conduit is not registered: registration still goes ahead and
  // the file keeps its content.
  ASSERT_TRUE(WriteText(Palm("signcond.dll"), "an older conduit"));
  EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kInstalled);
  EXPECT_TRUE(ConduitRegistered());
  EXPECT_EQ(ReadText(Palm("signcond.dll")), "an older conduit");
}

TEST_F(HandheldTest, WithoutTheHotSyncControlLibraryTheInstallationGoesOn) {
  // This library comes from the installation folder, not from the Palm desktop. Without it neither
  // the stop nor the restart is logged, so the conduit question comes first and the queueing last.
  ASSERT_TRUE(DeleteFileA(Install("Palm\\hsapi.dll").c_str()));
  EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kInstalled);
  const std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), kAskConduit);
  EXPECT_EQ(calls.back(), InstallLine("Jane Doe"));
}

// The Palm desktop's install tool opens .prc files and asks for the user; here it is the
// recording program.
class ScopedPrcAssociation {
 public:
  ScopedPrcAssociation() {
    // Both parts are quoted because the application's path contains a blank ("Palm Desktop") and
    // would otherwise reach the program in pieces.
    const std::string command = "\"" + kRecorder + "\" \"%1\"";
    marlin::RegKey extension, open;
    // The extension's key names the class, and the class's command key names the program; the
    // shell needs both to open the file. These keys are in HKEY_LOCAL_MACHINE, which the private
    // copy of the user's registry does not cover.
    registered_ = extension.Create(HKEY_LOCAL_MACHINE, kExtensionKey, KEY_WRITE) == ERROR_SUCCESS &&
                  extension.WriteText(nullptr, kClass) == ERROR_SUCCESS &&
                  open.Create(HKEY_LOCAL_MACHINE, kCommandKey, KEY_WRITE) == ERROR_SUCCESS &&
                  open.WriteText(nullptr, command.c_str()) == ERROR_SUCCESS;
  }
  // Runs after a half-finished registration too, so no part of it is left on the machine.
  ~ScopedPrcAssociation() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kExtensionKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kClassKey);
  }
  // A copy would delete the keys while the other object still relies on them.
  ScopedPrcAssociation(const ScopedPrcAssociation&) = delete;
  ScopedPrcAssociation& operator=(const ScopedPrcAssociation&) = delete;

  bool Registered() const { return registered_; }

 private:
  // Wine's HKEY_CLASSES_ROOT is HKLM\Software\Classes.
  static constexpr char kExtensionKey[] = "Software\\Classes\\.prc";
  // Must equal the last part of kClassKey and the class part of kCommandKey, or the extension
  // points to a class without a command.
  static constexpr char kClass[] = "MarlinTest.PalmInstallTool";
  static constexpr char kClassKey[] = "Software\\Classes\\MarlinTest.PalmInstallTool";
  static constexpr char kCommandKey[] =
      "Software\\Classes\\MarlinTest.PalmInstallTool\\shell\\open\\command";
  bool registered_ = false;
};

TEST_F(HandheldTest, WithoutExactlyOneUserTheInstallToolOpensTheApplication) {
  const ScopedPrcAssociation installTool;
  ASSERT_TRUE(installTool.Registered());
  ASSERT_TRUE(RegisterConduit("sti1"));
  // Two users and no user take the same path: with no single user to queue for, the shell opens
  // the application instead.
  for (const char* users : {"Jane Doe,John Roe", ""}) {
    SCOPED_TRACE(std::string("users: ") + users);
    SetUsers(users);
    // The first round left the application in place and the conduit is registered, so without this
    // the second round would find nothing to install.
    DeleteFileA(Palm("Add-on\\signature.prc").c_str());
    // Also removes the first round's "Started" line, which WaitForStart would otherwise take for
    // the second round's.
    ForgetCalls();
    EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kInstalled);
    EXPECT_EQ(ReadText(Palm("Add-on\\signature.prc")), "the application");

    StartRecord start;
    ASSERT_TRUE(ParseStart(WaitForStart(), &start)) << "the install tool was not started";
    EXPECT_TRUE(SamePath(start.program, kRecorder)) << start.program;
    EXPECT_NE(start.command.find("\"" + Palm("Add-on\\signature.prc") + "\""), std::string::npos)
        << start.command;
    std::vector<std::string> calls = WithoutHandles(Calls());
    // The started program writes its line at a moment of its own, so its place among the calls is
    // not fixed. It has been checked above and is taken out before the order is compared.
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const std::string& c) { return StartsWith(c, "Started "); }),
                calls.end());
    const std::vector<std::string> expected = {kStop, kAskConduit, "PltGetUserCount", kRestart};
    EXPECT_EQ(calls, expected) << "no user is asked for, nothing queued";
  }
}

// A failed installation: which call fails or what is missing, and whether the conduit stays
// registered (with its library) because the failure came after its registration.
struct FailureCase {
  const char* name;
  std::function<void(HandheldTest&)> arrange;
  bool conduitStays;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class PalmInstallFailure : public HandheldTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// The common promise for every failure after HotSync was stopped: the application's copy is taken
// back, a registered conduit stays together with its library, and HotSync is started again.
TEST_P(PalmInstallFailure, LeavesNoCopyAndRestartsHotSync) {
  GetParam().arrange(*this);
  EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kFailed);
  // A copy left behind would make the next run believe the application was in place, and it would
  // never be queued.
  EXPECT_FALSE(Exists(Palm("Add-on\\signature.prc"))) << "no application waits for a HotSync";
  EXPECT_EQ(ConduitRegistered(), GetParam().conduitStays);
  EXPECT_EQ(Exists(Palm("signcond.dll")), GetParam().conduitStays)
      << "the conduit's library is there exactly when the conduit is registered";
  const std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), kStop);
  EXPECT_EQ(calls.back(), kRestart) << "the HotSync manager runs again";
  EXPECT_FALSE(wizard::PalmInstalled());
  EXPECT_TRUE(LibrariesFreed());
}

// The flag follows from the order of the steps. With "signcond.dll" missing, nothing gets
// registered, so it is false; with "signature.prc" missing, the conduit is already registered and
// its library copied when the copying of the application fails, so it is true. The last case makes
// no .prc association, so the shell has no install tool to start.
INSTANTIATE_TEST_SUITE_P(
    EachStep, PalmInstallFailure,
    ::testing::Values(
        FailureCase{"ConduitRegistrationFails",
                    [](HandheldTest& t) { t.FailCalls("CmInstallConduit"); }, false},
        FailureCase{"ConduitLibraryNotInInstallFolder",
                    [](HandheldTest& t) { DeleteFileA(t.Install("Palm\\signcond.dll").c_str()); },
                    false},
        FailureCase{"ApplicationNotInInstallFolder",
                    [](HandheldTest& t) { DeleteFileA(t.Install("Palm\\signature.prc").c_str()); },
                    true},
        FailureCase{"NoAddOnFolder",
                    [](HandheldTest& t) { RemoveDirectoryA(t.Palm("Add-on").c_str()); }, true},
        FailureCase{"NoInstallAide",
                    [](HandheldTest& t) { DeleteFileA(t.Palm("instaide.dll").c_str()); }, true},
        FailureCase{"InstallAideWithoutItsEntries",
                    [](HandheldTest& t) {
                      // Loads like the real library would but lacks the user and queueing
                      // functions, so the lookup of the entries fails.
                      CopyFileA(kHsapi.c_str(), t.Palm("instaide.dll").c_str(), FALSE);
                    },
                    true},
        FailureCase{"UserNameFails", [](HandheldTest& t) { t.FailCalls("PltGetUser"); }, true},
        FailureCase{"QueueingFails", [](HandheldTest& t) { t.FailCalls("PltInstallFile"); }, true},
        FailureCase{"NothingOpensTheApplicationForSeveralUsers",
                    [](HandheldTest& t) { t.SetUsers("Jane Doe,John Roe"); }, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The failed run registered the conduit and removed the application's copy, so the second run
// skips the registration but copies and queues again.
TEST_F(HandheldTest, AFailedInstallationSucceedsWhenTriedAgain) {
  FailCalls("PltInstallFile");
  ASSERT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kFailed);
  FailCalls(nullptr);
  ForgetCalls();
  EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kInstalled);
  const std::vector<std::string> expected = {kStop,
                                             kAskConduit,
                                             "PltGetUserCount",
                                             "PltGetUser index=0 size=250",
                                             InstallLine("Jane Doe"),
                                             kRestart};
  EXPECT_EQ(WithoutHandles(Calls()), expected);
  EXPECT_TRUE(wizard::PalmInstalled());
}

// Unlike the cases in FailureCase, these must fail before the first call into a library, so there
// is no HotSync to restart and no conduit to keep.
struct MissingFolderCase {
  const char* name;
  std::function<void(HandheldTest&)> arrange;
};

void PrintTo(const MissingFolderCase& c, std::ostream* out) { *out << c.name; }

class PalmInstallWithoutFolders : public HandheldTest,
                                  public ::testing::WithParamInterface<MissingFolderCase> {};

// The empty log shows that both folders and the conduit manager's entry are checked before HotSync
// is stopped.
TEST_P(PalmInstallWithoutFolders, FailsBeforeAnyCall) {
  GetParam().arrange(*this);
  EXPECT_EQ(wizard::InstallPalm(nullptr), PalmInstall::kFailed);
  EXPECT_EQ(Calls(), std::vector<std::string>()) << "not even the HotSync manager is stopped";
  EXPECT_FALSE(Exists(Palm("signcond.dll")));
  EXPECT_FALSE(Exists(Palm("Add-on\\signature.prc")));
}

// A missing install aide is not in this table: that is noticed only after the conduit was
// registered, so it belongs to PalmInstallFailure.
INSTANTIATE_TEST_SUITE_P(
    EachFolder, PalmInstallWithoutFolders,
    ::testing::Values(
        MissingFolderCase{"NoPalmDesktopValue",
                          [](HandheldTest&) { RegDeleteTreeA(HKEY_CURRENT_USER, kPalmKey); }},
        MissingFolderCase{"PalmDesktopValueTooLong",
                          [](HandheldTest& t) { t.palmKey_.Set("Path", std::string(300, 'p')); }},
        MissingFolderCase{
            "NoInstallPath",
            [](HandheldTest&) { RegDeleteTreeA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath); }},
        MissingFolderCase{"NoConduitManager",
                          [](HandheldTest& t) { DeleteFileA(t.Palm("condmgr.dll").c_str()); }},
        MissingFolderCase{"ConduitManagerWithoutItsEntry",
                          [](HandheldTest& t) {
                            // The install aide's library loads but has no conduit manager
                            // function.
                            CopyFileA(kInstaide.c_str(), t.Palm("condmgr.dll").c_str(), FALSE);
                          }}),
    [](const ::testing::TestParamInfo<MissingFolderCase>& info) { return info.param.name; });

// --- Windows CE ---------------------------------------------------------------------------------

// Registry keys below HKEY_LOCAL_MACHINE, removed when it goes.
class ScopedMachineKey {
 public:
  // Clears the tree first, so that keys left by an interrupted run cannot decide the result. The
  // pointer is kept, not the text, so the string must outlive the object.
  explicit ScopedMachineKey(const char* path) : path_(path) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, path_);
  }
  ~ScopedMachineKey() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, path_); }
  ScopedMachineKey(const ScopedMachineKey&) = delete;
  ScopedMachineKey& operator=(const ScopedMachineKey&) = delete;

  // Takes a full path below HKEY_LOCAL_MACHINE, not one relative to path_. Only keys at or below
  // path_ are removed at the end.
  bool Create(const char* path) {
    marlin::RegKey key;
    return key.Create(HKEY_LOCAL_MACHINE, path, KEY_WRITE) == ERROR_SUCCESS;
  }

 private:
  const char* path_;
};

// Three states in a row: no objects, only another product's object, and the wanted one. The middle
// state rules out an answer based on the parent key alone.
TEST(CeInstalled, WhenTheSignatureApplicationsSynchronisationObjectIsRegistered) {
  ScopedMachineKey objects(kCeObjects);
  EXPECT_FALSE(wizard::CeInstalled());
  ASSERT_TRUE(objects.Create((std::string(kCeObjects) + "\\SomeoneElse").c_str()));
  EXPECT_FALSE(wizard::CeInstalled()) << "another product's object";
  ASSERT_TRUE(objects.Create(kCeSignatureObject));
  EXPECT_TRUE(wizard::CeInstalled());
}

TEST_F(HandheldTest, TheCeInstallerStartsFromTheInstallationFolder) {
  // The checks on quoting below prove something only if the path contains a blank.
  ASSERT_NE(install_.find(' '), std::string::npos);
  // Reports only that the start succeeded; the program's own line in the log follows later.
  EXPECT_EQ(wizard::StartCeInstaller(nullptr), CeInstallerStart::kStarted);
  StartRecord start;
  ASSERT_TRUE(ParseStart(WaitForStart(), &start)) << "the installer was not started";
  EXPECT_TRUE(SamePath(start.program, Install("CEsetup.exe"))) << start.program;
  EXPECT_TRUE(SamePath(start.folder, install_)) << start.folder;
  // The program's own path, quoted, and no arguments after it.
  std::string command = start.command;
  while (!command.empty() && command.back() == ' ') command.pop_back();
  EXPECT_TRUE(SamePath(command, "\"" + Install("CEsetup.exe") + "\"")) << start.command;
}

// The order separates the two results: first the folder is known but the program is missing, then
// the folder itself is unknown.
TEST_F(HandheldTest, TheCeInstallerNeedsTheInstallationFolderAndTheProgram) {
  ASSERT_TRUE(DeleteFileA(Install("CEsetup.exe").c_str()));
  EXPECT_EQ(wizard::StartCeInstaller(nullptr), CeInstallerStart::kNotStarted);
  RegDeleteTreeA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath);
  EXPECT_EQ(wizard::StartCeInstaller(nullptr), CeInstallerStart::kNoInstallFolder);
  EXPECT_EQ(Calls(), std::vector<std::string>()) << "nothing was started";
}

// --- FindDeliveredSignature ---------------------------------------------------------------------

TEST_F(HandheldTest, NoDeliveredSignature) {
  // A recognisable value, to show that the caller's text is left alone when nothing is found.
  std::string found = "untouched";
  EXPECT_FALSE(wizard::FindDeliveredSignature(&found));
  // Names close to the wanted one. On Windows a "*.pps" search can also match "show.ppsx" through
  // its short name, so the extension needs an exact check.
  for (const char* name : {"note.txt", "show.ppsx", "old.pps.bak"})
    ASSERT_TRUE(WriteText(Install("GLYi\\") + name, "not a point file"));
  ASSERT_TRUE(CreateDirectoryA(Install("GLYi\\folder.pps").c_str(), nullptr));
  EXPECT_FALSE(wizard::FindDeliveredSignature(&found));
  EXPECT_EQ(found, "untouched");

  // Now there is a file that would be taken, so only the missing installation path can explain the
  // refusal.
  ASSERT_TRUE(WriteText(Install("GLYi\\signed.pps"), "points"));
  RegDeleteTreeA(HKEY_CURRENT_USER, marlin::kSettingsKeyPath);
  EXPECT_FALSE(wizard::FindDeliveredSignature(&found)) << "no installation folder";
}

TEST_F(HandheldTest, TheDeliveredSignatureBesideAFolderNamedLikeOne) {
  // In an alphabetical listing the folder comes first, so the search must pass over it and go on
  // instead of giving up.
  ASSERT_TRUE(CreateDirectoryA(Install("GLYi\\a.pps").c_str(), nullptr));
  ASSERT_TRUE(WriteText(Install("GLYi\\b.pps"), "points"));
  std::string found;
  ASSERT_TRUE(wizard::FindDeliveredSignature(&found));
  EXPECT_EQ(found, Install("GLYi\\b.pps"));
}

TEST_F(HandheldTest, TwoDeliveredSignaturesAreTakenOneAfterTheOther) {
  ASSERT_TRUE(WriteText(Install("GLYi\\first.pps"), "points"));
  // The capital letters check that the case of the extension does not matter.
  ASSERT_TRUE(WriteText(Install("GLYi\\second.PPS"), "points"));
  std::string found;
  ASSERT_TRUE(wizard::FindDeliveredSignature(&found));
  // The file system does not promise an order, so either file may come first; the other must then
  // follow once the first is gone.
  const std::vector<std::string> both = {Install("GLYi\\first.pps"), Install("GLYi\\second.PPS")};
  ASSERT_NE(std::find(both.begin(), both.end(), found), both.end()) << found;
  const std::string other = found == both[0] ? both[1] : both[0];

  // Saving the signature file deletes the point file it came from.
  ASSERT_TRUE(DeleteFileA(found.c_str()));
  ASSERT_TRUE(wizard::FindDeliveredSignature(&found));
  EXPECT_EQ(found, other);
  ASSERT_TRUE(DeleteFileA(found.c_str()));
  EXPECT_FALSE(wizard::FindDeliveredSignature(&found));
}

TEST_F(HandheldTest, ADeliveredSignatureWhosePathIsTooLongForTheWizardIsNotTaken) {
  // Ends in a backslash, which therefore counts in the lengths below. The folder may have at most
  // 245 characters, or the subtractions leave no name or wrap round.
  const std::string folder = Install("GLYi\\");
  // 250 characters with the folder: one more than the wizard's text fields hold.
  const std::string longName = std::string(250 - folder.size() - 4, 'n') + ".pps";
  // Below MAX_PATH the file itself can be created, so the refusal comes from the wizard's own
  // limit and not from Windows.
  ASSERT_LT(folder.size() + longName.size(), static_cast<size_t>(MAX_PATH));
  ASSERT_TRUE(WriteText(folder + longName, "points"));
  std::string found;
  EXPECT_FALSE(wizard::FindDeliveredSignature(&found)) << found;

  // With a folder of 100 characters this gives 145 letters and ".pps", 249 in all, the longest
  // path accepted. The longer file is still there, so the search has to skip it and go on.
  const std::string fitting = std::string(249 - folder.size() - 4, 'f') + ".pps";
  ASSERT_TRUE(WriteText(folder + fitting, "points"));
  ASSERT_TRUE(wizard::FindDeliveredSignature(&found));
  EXPECT_EQ(found, folder + fitting);
}

}  // namespace
