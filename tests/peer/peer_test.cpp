// Peer runs: the shipped .EXE files in DOSBox, a real DOS with its own port 92h,
// keyboard controller and XMS driver.
//
// Every session goes through dosbox_run.sh: one headless DOSBox, the command lines
// run one after the other, each with standard output redirected to a file on the
// emulated drive, and each exit code read back with IF ERRORLEVEL. The hardware
// state carries over from one command to the next, as it does on a real PC, so a
// session table is read top to bottom.
//
// What DOSBox 0.74 shows the programs (measured with probe programs):
//   - A20 is off when the session starts, with and without the XMS driver.
//   - Port 92h reads 00h at start and gives back every bit written, except that a
//     write with bit 0 set ends DOSBox ("CPU reset via port 0x92 not supported").
//     Bit 1 is the A20 gate, and the memory wrap at FFFF:0010 follows it.
//   - The 8042 output port (D0h) reads 00h or 02h: only the A20 bit. D1h switches
//     the same single gate as port 92h; a cleared bit 0 does not reset.
//   - The gate keeps its state when a program ends.
//
// Only standard output is captured: COMMAND.COM cannot redirect standard error.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#ifndef A20_PEER_HARNESS
#error "A20_PEER_HARNESS must name tests/peer/dosbox_run.sh"
#endif
#ifndef A20_PEER_DOS_DIR
#error "A20_PEER_DOS_DIR must name the build's folder of DOS programs"
#endif

namespace {

namespace fs = std::filesystem;

enum class DosBoxSetup { XmsOn, XmsOff };

const char* HarnessOption(DosBoxSetup setup) {
    return setup == DosBoxSetup::XmsOn ? "on" : "off";
}

const char* SetupName(DosBoxSetup setup) {
    return setup == DosBoxSetup::XmsOn ? "XmsOn" : "XmsOff";
}

void PrintTo(DosBoxSetup setup, std::ostream* os) { *os << SetupName(setup); }

bool DosBoxInstalled() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) dir = ".";
        if (access((dir + "/dosbox").c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool ReadFile(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// What one DOSBox session left behind.
struct PeerSession {
    int harnessStatus = -1;           // 0: every command ran and left its files
    std::vector<std::string> output;  // standard output of each command, as bytes
    std::vector<std::string> exitCode;  // exit code of each command, in decimal
    std::vector<bool> haveOutput;
    std::string log;                  // DOSBox's own log, for failure messages
};

PeerSession RunInDosBox(DosBoxSetup setup, const std::vector<std::string>& commands) {
    PeerSession session;
    char dirTemplate[] = "/tmp/a20peer.XXXXXX";
    const char* outDir = mkdtemp(dirTemplate);
    if (outDir == nullptr) return session;

    std::string shell = "bash " + ShellQuote(A20_PEER_HARNESS) + " --xms " +
                        HarnessOption(setup) + " " + ShellQuote(A20_PEER_DOS_DIR) + " " +
                        ShellQuote(outDir);
    for (const std::string& command : commands) shell += " " + ShellQuote(command);
    shell += " 2>" + ShellQuote(std::string(outDir) + "/harness.err");

    int status = std::system(shell.c_str());
    session.harnessStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    const fs::path dir(outDir);
    for (size_t n = 1; n <= commands.size(); ++n) {
        std::string bytes, code;
        bool have = ReadFile(dir / ("OUT" + std::to_string(n) + ".TXT"), bytes);
        if (!ReadFile(dir / ("RC" + std::to_string(n) + ".TXT"), code)) code = "(none)";
        session.output.push_back(bytes);
        session.exitCode.push_back(code);
        session.haveOutput.push_back(have);
    }
    std::string harnessErr;
    ReadFile(dir / "harness.err", harnessErr);
    ReadFile(dir / "dosbox.log", session.log);
    session.log = harnessErr + session.log;

    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return session;
}

// One command of a session and the exact bytes it must write.
struct PeerStep {
    const char* command;
    const char* stdoutBytes;
};

void ExpectSession(DosBoxSetup setup, const std::vector<PeerStep>& steps) {
    std::vector<std::string> commands;
    for (const PeerStep& step : steps) commands.push_back(step.command);

    PeerSession session = RunInDosBox(setup, commands);
    ASSERT_EQ(session.harnessStatus, 0) << "DOSBox session failed:\n" << session.log;

    for (size_t n = 0; n < steps.size(); ++n) {
        SCOPED_TRACE(std::string("command ") + std::to_string(n + 1) + ": " + steps[n].command);
        EXPECT_TRUE(session.haveOutput[n]);
        EXPECT_EQ(session.output[n], steps[n].stdoutBytes);
        EXPECT_EQ(session.exitCode[n], "0");
    }
}

class PeerTest : public ::testing::TestWithParam<DosBoxSetup> {
protected:
    void SetUp() override {
        if (!DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
    }

    // A missing program is a broken build, not a reason to skip.
    void RequireProgram(const char* name) {
        ASSERT_TRUE(fs::is_regular_file(fs::path(A20_PEER_DOS_DIR) / name))
            << name << " not found in " << A20_PEER_DOS_DIR << "; build the DOS programs first";
    }
};

// TALMORE over DOSBox's port 92h. The session starts with A20 off; each row
// starts from the state the row above left.
TEST_P(PeerTest, TalmoreSwitchesPort92) {
    RequireProgram("TALMORE.EXE");
    if (HasFatalFailure()) return;

    const std::vector<PeerStep> steps = {
        {"TALMORE.EXE", "A20 Enabled: FALSE\r\n"},
        {"TALMORE.EXE E", "A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n"},
        // The gate stays where the last program left it.
        {"TALMORE.EXE", "A20 Enabled: TRUE\r\n"},
        // Enabling an enabled gate still announces, writes and reports.
        {"TALMORE.EXE enable", "A20 Enabled: TRUE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n"},
        // Only the first argument counts.
        {"TALMORE.EXE x D", "A20 Enabled: TRUE\r\n"},
        {"TALMORE.EXE D", "A20 Enabled: TRUE\r\n\r\nDisable A20\r\n\r\nA20 Enabled: FALSE\r\n"},
        {"TALMORE.EXE", "A20 Enabled: FALSE\r\n"},
        // The first character decides, and "/" is no letter.
        {"TALMORE.EXE /E", "A20 Enabled: FALSE\r\n"},
        // A tab separates words as a blank does.
        {"TALMORE.EXE\te x", "A20 Enabled: FALSE\r\n\r\nEnable A20\r\n\r\nA20 Enabled: TRUE\r\n"},
        {"TALMORE.EXE Disable", "A20 Enabled: TRUE\r\n\r\nDisable A20\r\n\r\nA20 Enabled: FALSE\r\n"},
        {"TALMORE.EXE d", "A20 Enabled: FALSE\r\n\r\nDisable A20\r\n\r\nA20 Enabled: FALSE\r\n"},
    };
    ExpectSession(GetParam(), steps);
}

INSTANTIATE_TEST_SUITE_P(DosBox, PeerTest,
                         ::testing::Values(DosBoxSetup::XmsOn, DosBoxSetup::XmsOff),
                         [](const ::testing::TestParamInfo<DosBoxSetup>& info) {
                             return std::string(SetupName(info.param));
                         });

}  // namespace
