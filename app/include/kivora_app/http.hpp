// The one way to the network: every libcurl handle of the program is made here, so that all of
// them share the TLS settings (TLS 1.2 or later, the strong cipher suites and key-exchange
// groups), the system's certificate store and the environment's proxy.
#pragma once

#include <memory>

using CURL = void;

namespace kivora_app::http {

struct HandleDeleter {
  void operator()(CURL* handle) const;
};
using Handle = std::unique_ptr<CURL, HandleDeleter>;

// Sets up libcurl for the process; once, on the main thread, before any other thread starts.
void init();

// A new handle with the program's TLS settings, or null when libcurl refuses one of them.
Handle new_handle();

}  // namespace kivora_app::http
