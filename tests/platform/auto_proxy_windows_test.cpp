// The current user's automatic proxy configuration, written into the
// registry of the test's Windows (the Wine prefix of the test run) as the
// settings page writes it, and read back through the system; the record
// that was there before is put back afterwards.
#include "platform/auto_proxy.hpp"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarlix::platform {
namespace {

constexpr wchar_t kConnections[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr wchar_t kRecord[] = L"DefaultConnectionSettings";

void append_dword(std::vector<BYTE>& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(value >> shift));
}

void append_field(std::vector<BYTE>& bytes, const std::string& text) {
  append_dword(bytes, static_cast<std::uint32_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// The record: version 0x46, a change counter, the flags (1 direct, 2 fixed
// proxy, 4 setup script, 8 detection), the fixed proxy, its exceptions and
// the script's URL.
std::vector<BYTE> record(std::uint32_t flags, const std::string& script_url) {
  std::vector<BYTE> bytes;
  append_dword(bytes, 0x46);
  append_dword(bytes, 7);
  append_dword(bytes, flags);
  append_field(bytes, "");
  append_field(bytes, "");
  append_field(bytes, script_url);
  return bytes;
}

class AutoProxyConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kConnections, kRecord, RRF_RT_REG_BINARY, &type, nullptr,
                     &size) == ERROR_SUCCESS) {
      saved_.emplace(size);
      RegGetValueW(HKEY_CURRENT_USER, kConnections, kRecord, RRF_RT_REG_BINARY, &type,
                   saved_->data(), &size);
    }
  }
  void TearDown() override {
    if (saved_) {
      write(*saved_);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kConnections, kRecord);
    }
  }

  static void write(const std::vector<BYTE>& bytes) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kConnections, kRecord, REG_BINARY, bytes.data(),
                              static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }

  std::optional<std::vector<BYTE>> saved_;
};

TEST_F(AutoProxyConfigTest, ReadsDetectionAndTheSetupScriptFromTheSettings) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::string script_url;
    bool configured;
    bool auto_detect;
    std::string expected_url;
  };
  const Case cases[] = {
      {"a setup script", 1 | 4, "http://127.0.0.1:8080/proxy.pac", true, false,
       "http://127.0.0.1:8080/proxy.pac"},
      {"detection", 1 | 8, "", true, true, ""},
      {"both", 1 | 4 | 8, "http://wpad.test/wpad.dat", true, true, "http://wpad.test/wpad.dat"},
      {"neither", 1, "", false, false, ""},
      {"a URL kept while its box is unticked", 1, "http://127.0.0.1:8080/proxy.pac", false, false,
       ""},
  };
  for (const Case& c : cases) {
    write(record(c.flags, c.script_url));
    std::optional<AutoProxyConfig> config = auto_proxy_config();
    ASSERT_EQ(config.has_value(), c.configured) << c.what;
    if (!config) continue;
    EXPECT_EQ(config->auto_detect, c.auto_detect) << c.what;
    EXPECT_EQ(config->script_url, c.expected_url) << c.what;
  }
}

}  // namespace
}  // namespace tarlix::platform
