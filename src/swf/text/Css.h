// The style sheet language of TextField.StyleSheet: selectors separated by commas, each with a
// block of "name: value;" declarations. Names lose their hyphens (the letter after one is
// upper-cased: font-size is fontSize); values keep everything up to ';' or '}' but the
// leading white space.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace swf::text {

using CssDeclarations = std::vector<std::pair<std::string, std::string>>;
using CssRules = std::vector<std::pair<std::string, CssDeclarations>>;  // in the text's order

// False when the text is not a style sheet the player reads (a selector with a space in it,
// an empty declaration, a declaration that never ends); rules then holds nothing useful.
// SWF 7's reader also refuses a block of nothing but white space ("a { }").
bool parseCss(const std::string& css, CssRules& rules, bool refuseBlankBlock = false);

// font-family's generic names as the player's device fonts: mono -> _typewriter,
// sans-serif -> _sans, serif -> _serif (any case); other names as given.
std::string cssFontFamily(const std::string& name);

}  // namespace swf::text
