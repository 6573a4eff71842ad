// A generated GEDCOM file of 100,000 people (about 25 MB) in couples with children, sources,
// citations and notes, for the benchmarks of reading and importing.
#pragma once

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "big_tree.hpp"

namespace kvr_bench {

constexpr int PEOPLE = 100'000;
constexpr std::array<const char*, 12> MONTHS = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

inline void event(std::string& out, const char* tag, int seed, int year) {
  fmt::format_to(std::back_inserter(out), "1 {}\n2 DATE {} {} {}\n2 PLAC Town{}, County{}, USA\n",
                 tag, 1 + seed % 28, MONTHS[seed % 12], year, seed % 700, seed % 90);
}

// People in couples: person 2k and 2k+1 head family k, and each person after the first
// generation is a child of an earlier family.
inline std::string generated_file(int people = PEOPLE) {
  std::string out;
  out.reserve(static_cast<std::size_t>(people) * 270);
  out += "0 HEAD\n1 SOUR bench\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
  for (int i = 0; i < people; ++i) {
    const int year = 1700 + (i % 250);
    fmt::format_to(std::back_inserter(out), "0 @I{}@ INDI\n1 NAME Given{} /Surname{}/\n", i,
                   i % 397, i % 1013);
    fmt::format_to(std::back_inserter(out), "1 SEX {}\n", i % 2 ? 'F' : 'M');
    event(out, "BIRT", i, year);
    if (i % 2 == 0) event(out, "DEAT", i * 7, year + 60);
    if (i % 3 == 0) out += "1 OCCU Farmer\n";
    if (i % 5 == 0) {
      fmt::format_to(std::back_inserter(out), "1 SOUR @S{}@\n2 PAGE p. {}\n2 QUAY 2\n", i % 100,
                     i % 400);
    }
    if (i % 10 == 0) {
      out +=
          "1 NOTE Remembered in the parish as a careful keeper of the family's papers, \n"
          "2 CONC who wrote down every birth.\n2 CONT A second line of the note.\n";
    }
    if (i >= 2000) fmt::format_to(std::back_inserter(out), "1 FAMC @F{}@\n", (i - 2000) / 4);
    fmt::format_to(std::back_inserter(out), "1 FAMS @F{}@\n", i / 2);
  }
  for (int f = 0; f < people / 2; ++f) {
    fmt::format_to(std::back_inserter(out), "0 @F{}@ FAM\n1 HUSB @I{}@\n1 WIFE @I{}@\n", f, 2 * f,
                   2 * f + 1);
    const int first_child = 2000 + 4 * f;
    for (int c = first_child; c < first_child + 4 && c < people; c += 2) {
      fmt::format_to(std::back_inserter(out), "1 CHIL @I{}@\n", c);
    }
    event(out, "MARR", f * 3, 1720 + f % 230);
  }
  for (int s = 0; s < 100; ++s) {
    fmt::format_to(std::back_inserter(out), "0 @S{}@ SOUR\n1 TITL Parish register {}\n", s, s);
  }
  out += "0 TRLR\n";
  return out;
}

// `bytes` written to the file `path`, which it gives back.
inline std::filesystem::path write_file(const std::filesystem::path& path,
                                        const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

// The generated file on disk, written once per process.
inline const std::filesystem::path& generated_path() {
  static Scratch scratch;
  static const std::filesystem::path path =
      write_file(scratch.path() / "generated.ged", generated_file());
  return path;
}

}  // namespace kvr_bench
