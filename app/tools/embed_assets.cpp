// Build tool: turns the user interface's build folder into the program's asset table.
//
//   embed_assets <dist folder> <output .cpp>
//
// Every file becomes one Brotli stream (best compression) under its path relative to the
// folder, "/" first; the table is written ordered by path, for binary search. Beside it goes the
// list of the scripts' hashes, "'sha256-<Base64>'" of each .js and .mjs file, sorted, which the
// page's content policy allows scripts by; each script element of a page gets the integrity
// attribute of its script, without which a policy does not match an outside script by hash. The
// output is rewritten only when it changes, so that an unchanged interface relinks nothing.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string path;
  std::string stored;
};

bool is_script(const std::string& path) { return path.ends_with(".js") || path.ends_with(".mjs"); }

// The form a content policy names a script by.
std::string script_hash(const std::string& data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  char base64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool compress(const std::string& data, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  out.resize(size);
  bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                  data.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                                  &size, reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return ok;
}

// The page with each of its script elements carrying its script's hash, as the page's content
// policy asks of a script it allows by hash: <script … src="/assets/x.js"> gets
// integrity="sha256-…".
std::string with_integrity(const std::string& html,
                           const std::map<std::string, std::string>& hashes) {
  std::string out;
  std::size_t at = 0;
  for (auto open = html.find("<script", at); open != std::string::npos;
       open = html.find("<script", at)) {
    const auto close = html.find('>', open);
    if (close == std::string::npos) break;
    const std::string tag = html.substr(open, close - open);
    const auto src = tag.find(" src=\"");
    const auto end = src == std::string::npos ? src : tag.find('"', src + 6);
    out.append(html, at, close - at);
    if (end != std::string::npos && tag.find(" integrity=") == std::string::npos) {
      auto hash = hashes.find(tag.substr(src + 6, end - src - 6));
      // "'sha256-…'" in a policy is integrity="sha256-…" on the element.
      if (hash != hashes.end())
        out += " integrity=\"" + hash->second.substr(1, hash->second.size() - 2) + "\"";
    }
    at = close;
  }
  out.append(html, at);
  return out;
}

// A C++ string literal of the bytes: shorter to compile than a list of numbers.
void write_bytes(std::ostream& out, const std::string& bytes) {
  out << '"';
  int column = 0;
  for (unsigned char c : bytes) {
    if (column > 100) {
      out << "\"\n    \"";
      column = 0;
    }
    char buffer[8];
    int n = std::snprintf(buffer, sizeof buffer, "\\%03o", c);
    out.write(buffer, n);
    column += n;
  }
  out << '"';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_assets <dist folder> <output .cpp>\n");
    return 2;
  }
  const fs::path root = argv[1];
  if (sodium_init() < 0) {
    std::fprintf(stderr, "embed_assets: libsodium cannot start\n");
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> files;  // path, contents
  std::map<std::string, std::string> hashes;               // of each script, by path
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::string path = "/" + fs::relative(it->path(), root).generic_string();
    std::string data = read_file(it->path());
    if (is_script(path)) hashes.emplace(path, script_hash(data));
    files.emplace_back(std::move(path), std::move(data));
  }
  std::vector<Entry> entries;
  for (auto& [path, data] : files) {
    if (path.ends_with(".html")) data = with_integrity(data, hashes);
    Entry entry{path, {}};
    if (!compress(data, entry.stored)) {
      std::fprintf(stderr, "embed_assets: cannot compress %s\n", path.c_str());
      return 1;
    }
    entries.push_back(std::move(entry));
  }
  if (error || entries.empty()) {
    std::fprintf(stderr, "embed_assets: no files in %s (build the user interface first)\n",
                 argv[1]);
    return 1;
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.path < b.path; });

  std::ostringstream out;
  out << "// Generated by app/tools/embed_assets from the user interface's build. Do not edit.\n"
         "#include \"run/assets.hpp\"\n\nnamespace kivora_app::assets {\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "constexpr unsigned char DATA_" << i << "[] =\n    ";
    write_bytes(out, entries[i].stored);
    out << ";\n";
  }
  out << "\nconstexpr Asset TABLE[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "    {\"" << entries[i].path << "\", {DATA_" << i << ", " << entries[i].stored.size()
        << "}},\n";
  }
  std::vector<std::string> sorted;
  for (const auto& [path, hash] : hashes) sorted.push_back(hash);
  std::sort(sorted.begin(), sorted.end());
  out << "};\n\nconstexpr std::string_view SCRIPT_HASHES[] = {\n";
  for (const auto& hash : sorted) out << "    \"" << hash << "\",\n";
  out << "};\n\n}  // namespace\n\nTable embedded() { return TABLE; }\n\n"
         "std::span<const std::string_view> embedded_script_hashes() { return SCRIPT_HASHES; }\n\n"
         "}  // namespace kivora_app::assets\n";

  const std::string text = out.str();
  if (read_file(argv[2]) == text) return 0;
  std::ofstream file(argv[2], std::ios::binary);
  file << text;
  return file ? 0 : 1;
}
