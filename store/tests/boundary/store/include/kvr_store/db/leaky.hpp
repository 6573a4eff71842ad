// Hands the connection out: the headers check must name this file.
#pragma once
namespace kvr_store::sqlite {
class Connection;
}
