// The callbacks registered by name. Elements keep only the name, so an action
// registered after the element was made, or replaced later, is found.
#include <map>
#include <string>

#include "toolkit/element.h"

static std::map<std::string, Icallback> &registry() {
  static std::map<std::string, Icallback> functions;
  return functions;
}

Icallback IupSetFunction(const char *name, Icallback func) {
  if (name == nullptr) return nullptr;
  auto &functions = registry();
  const auto found = functions.find(name);
  const Icallback previous = found == functions.end() ? nullptr : found->second;
  if (func == nullptr) {
    if (found != functions.end()) functions.erase(found);
  } else {
    functions[name] = func;
  }
  return previous;
}

Icallback toolkitAction(Ihandle *element) {
  const char *name = IupGetAttribute(element, "ACTION");
  if (name == nullptr) return nullptr;
  const auto &functions = registry();
  const auto found = functions.find(name);
  return found == functions.end() ? nullptr : found->second;
}

void toolkitClearFunctions() { registry().clear(); }
