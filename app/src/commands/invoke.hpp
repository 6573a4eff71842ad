// One command call from a page: its name, its JSON arguments, the calling window and the one
// way of answering it. Plain data, so that the dispatcher and every command run without a
// display; the shell fills in the responder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kvr_core/json.hpp"

namespace kivora_app {

class AppHandle;

// What goes back to the page: a reply (JSON text) or a rejection (the failure text). A binary
// reply holds raw bytes in `text`, which the page receives as an ArrayBuffer.
struct Answer {
  bool ok = false;
  std::string text;
  bool binary = false;
  bool operator==(const Answer&) const = default;
};

// A command's result that goes to the page as binary data, not as JSON.
struct BinaryReply {
  std::vector<std::uint8_t> bytes;
};

// Sends one answer; later calls are ignored, so that a failure after the answer left cannot
// answer twice. Move-only; safe to move to and answer from any thread.
class Responder {
 public:
  using Send = std::function<void(Answer)>;
  Responder() = default;
  explicit Responder(Send send) : send_(std::move(send)) {}
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  void resolve(std::string json) { send({true, std::move(json)}); }
  void resolve_binary(std::string bytes) { send({true, std::move(bytes), true}); }
  void reject(std::string text) { send({false, std::move(text)}); }
  bool answered() const { return !send_; }

 private:
  void send(Answer answer) {
    if (auto send = std::exchange(send_, nullptr)) send(std::move(answer));
  }
  Send send_;
};

struct Invoke {
  std::string command;
  kvr_core::json::Value payload;  // normally an object of camelCase keys
  std::string label;              // the calling window
  Responder responder;
  AppHandle* app = nullptr;  // the running application, when the caller has one
};

}  // namespace kivora_app
