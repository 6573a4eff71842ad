// Offers the connection by an accessor: the headers check must name this file.
#pragma once
struct Tree {
  int& db();
};
