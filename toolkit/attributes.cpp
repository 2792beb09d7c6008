// Attributes: kept per element by name, as the caller's pointer or as a copy,
// with the few names that change a widget applied at once.
#include <string>

#include "toolkit/element.h"

static void applyAttribute(Ihandle *element, const std::string &name, const char *value) {
  switch (element->kind) {
    case ElementKind::Dialog:
      if (name == "TITLE") {
        gtk_window_set_title(GTK_WINDOW(element->widget), value ? value : "");
      } else if (name == "SIZE" && value == nullptr) {
        toolkitRelayout(element);
      }
      break;
    case ElementKind::Button:
      if (name == "TITLE") gtk_button_set_label(GTK_BUTTON(element->widget), value ? value : "");
      break;
    case ElementKind::Canvas:
      if (name == "RASTERSIZE") toolkitCanvasApplyRasterSize(element, value);
      break;
    default:
      break;
  }
}

static void keepAttribute(Ihandle *element, const char *name, const char *value, bool copy) {
  if (element == nullptr || name == nullptr) return;
  if (value == nullptr) {
    element->attributes.erase(name);
  } else {
    Attribute &attribute = element->attributes[name];
    if (copy) {
      attribute.text = value;  // may alias the old text: assign copes with that
      attribute.pointer = attribute.text.c_str();
    } else {
      attribute.pointer = value;
      attribute.text.clear();
    }
  }
  applyAttribute(element, name, value);
}

void IupSetAttribute(Ihandle *element, const char *name, const char *value) {
  keepAttribute(element, name, value, false);
}

void IupStoreAttribute(Ihandle *element, const char *name, const char *value) {
  keepAttribute(element, name, value, true);
}

char *IupGetAttribute(Ihandle *element, const char *name) {
  if (element == nullptr || name == nullptr) return nullptr;
  const auto found = element->attributes.find(name);
  if (found == element->attributes.end()) return nullptr;
  // The toolkit hands out what the program gave it; it never writes through it.
  return const_cast<char *>(found->second.pointer);
}
