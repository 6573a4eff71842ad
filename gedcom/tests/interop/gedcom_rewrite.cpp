// Reads a GEDCOM file and writes it again as GEDCOM 5.5.1, for the check of our output
// against another program's reading: gedcom_rewrite IN OUT.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "kvr_gedcom/reader.hpp"
#include "kvr_gedcom/writer.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gedcom_rewrite IN OUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto data = kvr_gedcom::read_gedcom(bytes, false);
  if (!data) {
    std::cerr << argv[1] << ": " << data.error().message() << "\n";
    return 1;
  }
  kvr_gedcom::WriteOptions options;
  options.source_name = "Kivora";
  std::ofstream(argv[2], std::ios::binary) << kvr_gedcom::write(*data, options);
  return 0;
}
