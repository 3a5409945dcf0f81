// Children a class's routines reach by name. Each class lists them; the
// library must place every one of them in the class's timeline, on some frame
// ("a.b" looks for b inside the symbol placed as a). A child that is missing
// is reported when the clip is made and by the content check of the build,
// so a renamed or forgotten child cannot go unnoticed. Children that stand on
// some pages only (a page's recitation clips) are not listed: routines skip
// them where they are absent.
#pragma once

#include <string>
#include <vector>

#include "vostrel/format/library.h"
#include "vostrel/runtime/runtime.h"

namespace vostrel::app {

using ChildNames = std::vector<std::string>;

// The names of `needs` that the clip symbol `sym` does not place.
std::vector<std::string> missingChildren(const format::Library& lib, const format::SymbolDef& sym,
                                         const ChildNames& needs);

// "SYMBOL (class CLASS): no child 'NAME', which the class needs" for each one missing.
std::vector<std::string> childFaults(const format::Library& lib, const format::SymbolDef& sym,
                                     const ChildNames& needs);

// Reports each missing child of `clip` as a fault of its runtime.
void requireChildren(runtime::MovieClip& clip, const ChildNames& needs);

// A declared child on the current frame; a fault naming the owner when it is
// not there (only a broken library or a broken routine gets here).
runtime::DisplayObject* namedChild(const runtime::Container& owner, const std::string& name);
runtime::MovieClip* namedClip(const runtime::Container& owner, const std::string& name);

}  // namespace vostrel::app
