// Names no connection: the headers check must pass over it, "is_sqlite" included.
#pragma once
struct Clean {
  bool is_sqlite() const;
  int dbx();
};
