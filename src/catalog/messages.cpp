#include "catalog/messages.h"

namespace dorventa::catalog::messages {

namespace {

std::string_view Code(Location where) {
  switch (where) {
    case Location::CFB1: return "CFB-1";
    case Location::DFB1: return "DFB-1";
    case Location::DFB2: return "DFB-2";
    case Location::CRDC1: return "CRDC-1";
    case Location::DRDC1: return "DRDC-1";
    case Location::DRDC2: return "DRDC-2";
    case Location::CFD1: return "CFD-1";
    case Location::CFD2: return "CFD-2";
  }
  return "?";
}

}  // namespace

std::string FileAccessProblem(Location where) {
  std::string text = "Problem bei Dateizugriff an Stelle ";
  text += Code(where);
  text += " !";
  return text;
}

}  // namespace dorventa::catalog::messages
