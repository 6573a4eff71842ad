#include "platform/minisign.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base64_text.hpp"
#include "kvr_test/testdata.hpp"

namespace {

using namespace kivora_app;

using test_calls::to_base64;

std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Keys and signatures made by the minisign program itself, once for all the cases.
class Minisign : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new kvr_test::TempDir;
    const auto at = [](const char* name) { return "'" + (dir_->path() / name).string() + "'"; };
    data_ = std::string("release build\n") + std::string(3000, '\x7f') + '\0' + "end";
    {
      std::FILE* file = std::fopen((dir_->path() / "kivora").c_str(), "wb");
      std::fwrite(data_.data(), 1, data_.size(), file);
      std::fclose(file);
    }
    std::string script;
    for (const char* key : {"a", "b"})
      script += "minisign -G -W -p " + at(key) + ".pub -s " + at(key) + ".sec && ";
    script += "minisign -S -s " + at("a") + ".sec -m " + at("kivora") + " -x " + at("hashed") +
              " -t 'kivora 2.0.0' && minisign -S -l -s " + at("a") + ".sec -m " + at("kivora") +
              " -x " + at("legacy") + " -t 'kivora 2.0.0'";
    ok_ = std::system(("(" + script + ") </dev/null >/dev/null 2>&1").c_str()) == 0;
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::string file(const char* name) {
    return to_base64(kvr_test::read_file(dir_->path() / name));
  }

  static inline kvr_test::TempDir* dir_ = nullptr;
  static inline std::string data_;
  static inline bool ok_ = false;
};

TEST_F(Minisign, BothFormsOfSignatureVerify) {
  ASSERT_TRUE(ok_) << "minisign is missing (scripts/install-deps installs it)";
  for (const char* form : {"hashed", "legacy"}) {
    auto checked = minisign::verify(bytes_of(data_), file("a.pub"), file(form));
    EXPECT_TRUE(checked) << form << ": " << checked.error();
  }
}

TEST_F(Minisign, TamperedDataKeyOrCommentFails) {
  ASSERT_TRUE(ok_);
  std::string changed = data_;
  changed[2000] ^= 1;
  for (const char* form : {"hashed", "legacy"}) {
    std::string signature = kvr_test::read_file(dir_->path() / form);
    std::string edited = signature;
    edited.replace(edited.find("kivora 2.0.0"), 12, "kivora 9.0.0");
    struct Case {
      std::string_view what, data;
      std::string key, signature;
    };
    const Case cases[] = {
        {"a changed byte", changed, file("a.pub"), to_base64(signature)},
        {"another key", data_, file("b.pub"), to_base64(signature)},
        {"an edited trusted comment", data_, file("a.pub"), to_base64(edited)},
    };
    for (const auto& c : cases) {
      auto checked = minisign::verify(bytes_of(c.data), c.key, c.signature);
      ASSERT_FALSE(checked) << form << ", " << c.what;
      EXPECT_EQ(checked.error(), minisign::VERIFICATION_FAILED) << form << ", " << c.what;
    }
  }
}

TEST_F(Minisign, MalformedKeyOrSignatureIsNamed) {
  ASSERT_TRUE(ok_);
  auto bad_key = minisign::verify(bytes_of(data_), to_base64("not a key"), file("hashed"));
  ASSERT_FALSE(bad_key);
  EXPECT_EQ(bad_key.error(), "The update public key is not a minisign public key");
  for (const std::string& signature : {std::string("%%%"), to_base64("untrusted comment: x\n")}) {
    auto bad = minisign::verify(bytes_of(data_), file("a.pub"), signature);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "The update signature is not a minisign signature");
  }
}

}  // namespace
