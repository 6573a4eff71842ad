// Reading and writing the JSON forms: a records row of many preserved GEDCOM lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kvr_core/json.hpp"

namespace json = kvr_core::json;

namespace {

// Compares ways of reading one generated JSON text: into generic values, straight into `Node`
// trees, and with nlohmann's parser as a yardstick. `records_row` builds the text before the
// timing starts, and `read_node` reads each node's children through itself. Appending a plain
// string is measured separately.
struct Node {
  std::uint64_t level = 0;
  std::optional<std::string> xref;
  std::string tag;
  std::optional<std::string> value;
  std::vector<Node> children;
};

json::Result<Node> read_node(const json::Value& v) {
  // Built on the first call and shared by the nested ones. The function is passed to `list_of`
  // here, not called, so naming it inside its own initializer is sound and the nesting needs no
  // fixed depth.
  static const auto reader = json::record<Node>(
      "struct Node", json::required("level", &Node::level), json::optional("xref", &Node::xref),
      json::required("tag", &Node::tag), json::optional("value", &Node::value),
      json::required("children", &Node::children, json::list_of(read_node)));
  return reader(v);
}

// `records` records of one level-0 line with five sub-lines, each with two of its own.
std::string records_row(int records) {
  // Each record holds 1 + 5 + 10 = 16 nodes, so 10,000 records make 160,000. Zero records give an
  // empty array.
  std::string text = "[";
  for (int r = 0; r < records; ++r) {
    if (r > 0) text += ',';
    text += R"({"level":0,"xref":"@X)" + std::to_string(r) +
            R"(@","tag":"_REC","value":null,"children":[)";
    for (int c = 0; c < 5; ++c) {
      if (c > 0) text += ',';
      // In a raw string the backslashes stay in the JSON, so the parser has escapes to undo.
      text +=
          R"({"level":1,"xref":null,"tag":"NOTE","value":"Some text with \"quotes\" and é","children":[)";
      text += R"({"level":2,"xref":null,"tag":"CONT","value":"more","children":[]},)";
      text += R"({"level":2,"xref":null,"tag":"CONC","value":"and more","children":[]}]})";
    }
    text += "]}";
  }
  return text + "]";
}

void BM_Parse(benchmark::State& state) {
  const std::string text = records_row(static_cast<int>(state.range(0)));
  // The parsed result is a temporary, so the time includes freeing it.
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse)->Arg(100)->Arg(10000);

void BM_ReadNodes(benchmark::State& state) {
  const std::string text = records_row(static_cast<int>(state.range(0)));
  const auto nodes = json::list_of(read_node);
  for (auto _ : state) benchmark::DoNotOptimize(json::read_text(text, nodes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadNodes)->Arg(100)->Arg(10000);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string text = records_row(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse)->Arg(10000);

void BM_AppendString(benchmark::State& state) {
  const std::string text(1000, 'a');
  std::string out;
  for (auto _ : state) {
    // Clearing in practice keeps the buffer, so later rounds measure the appending and not the
    // allocation.
    out.clear();
    json::append_string(out, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AppendString);

}  // namespace
