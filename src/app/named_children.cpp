#include "named_children.h"

namespace vostrel::app {

namespace {

// Whether `sym` places a child `name` whose symbol holds the path `rest`.
bool placed(const format::Library& lib, const format::SymbolDef& sym, const std::string& name,
            const std::string& rest) {
  if (sym.kind != format::SymbolKind::Clip) return false;
  for (const auto& p : sym.clip.children) {
    if (p.name != name) continue;
    // The last name of a path need only be there: its symbol (the whole
    // book, for the title's `mcCon`) is read when it is first shown.
    if (rest.empty()) {
      if (lib.contains(p.symbol)) return true;
      continue;
    }
    const format::SymbolDef* child = lib.find(p.symbol);
    if (!child) continue;
    // The same name may stand for different symbols on different frames
    // (the book's scrolling `clip`): any one that holds the rest will do.
    auto dot = rest.find('.');
    const std::string head = rest.substr(0, dot);
    const std::string tail = dot == std::string::npos ? "" : rest.substr(dot + 1);
    if (placed(lib, *child, head, tail)) return true;
  }
  return false;
}

std::string describe(const format::SymbolDef& sym) {
  return "'" + sym.name + "' (class " + (sym.className.empty() ? "none" : sym.className) + ")";
}

}  // namespace

std::vector<std::string> missingChildren(const format::Library& lib, const format::SymbolDef& sym,
                                         const ChildNames& needs) {
  std::vector<std::string> missing;
  for (const auto& path : needs) {
    auto dot = path.find('.');
    const std::string head = path.substr(0, dot);
    const std::string tail = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (!placed(lib, sym, head, tail)) missing.push_back(path);
  }
  return missing;
}

std::vector<std::string> childFaults(const format::Library& lib, const format::SymbolDef& sym,
                                     const ChildNames& needs) {
  std::vector<std::string> faults;
  for (const auto& name : missingChildren(lib, sym, needs))
    faults.push_back(sym.file + ": symbol " + describe(sym) + ": no child '" + name +
                     "', which the class needs");
  return faults;
}

void requireChildren(runtime::MovieClip& clip, const ChildNames& needs) {
  runtime::Runtime* rt = clip.runtime();
  const format::SymbolDef* sym = clip.symbol();
  if (!rt || !sym) return;
  for (const auto& f : childFaults(rt->library(), *sym, needs)) rt->fault(f);
}

runtime::DisplayObject* namedChild(const runtime::Container& owner, const std::string& name) {
  if (auto* c = owner.getChildByName(name)) return c;
  if (runtime::Runtime* rt = owner.runtime()) {
    const format::SymbolDef* sym = owner.symbol();
    std::string where = sym ? "symbol " + describe(*sym) : "'" + owner.name() + "'";
    if (const auto* clip = dynamic_cast<const runtime::MovieClip*>(&owner))
      where += " on frame " + std::to_string(clip->currentFrame());
    rt->fault(where + ": no child '" + name + "'");
  }
  return nullptr;
}

runtime::MovieClip* namedClip(const runtime::Container& owner, const std::string& name) {
  return dynamic_cast<runtime::MovieClip*>(namedChild(owner, name));
}

}  // namespace vostrel::app
