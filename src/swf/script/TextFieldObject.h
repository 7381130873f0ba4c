// The script object of a text field: a display object like a clip (it has a target path,
// display properties, and once removed stands for whatever its path names), whose own
// members (text, htmlText, variable ...) are accessors of TextField.prototype over the field's
// text::Field. A field bound to a variable shows that variable's value and sets it when
// scripts set the text.
#pragma once
#include <memory>
#include <string>

#include "script/Clip.h"
#include "text/Field.h"

namespace swf::script {

class TextFieldObject : public ClipObject {
public:
    TextFieldObject(Object* proto, DisplayHost* host, std::shared_ptr<text::Field> field)
        : ClipObject(proto, host), field_(std::move(field)) {}
    bool isTextField() const override { return true; }
    text::Field& field() { return *field_; }
    // The field's text and runs count: they are the movie's to grow.
    size_t footprint() const override {
        return ClipObject::footprint() + sizeof(text::Field) + field_->chars().size() * sizeof(char32_t) +
               field_->text.runs().size() * sizeof(text::FormatRun);
    }
    // Once removed, the field's own members are gone with it: it reads as what its path names
    // now, or as nothing.
    bool getSpecial(Machine& m, const std::string& name, Value& out) override;
    // Set while the field reads or writes its variable: a variable that leads back to the
    // field itself (t.variable = "t.text") is not followed again.
    bool syncing = false;
    // Members the field keeps for scripts (the renderer draws every field the same way).
    Value styleSheet, tabIndex;
    std::string antiAliasType = "normal", gridFitType = "pixel";
    double sharpness = 0, thickness = 0;
    void trace(Tracer& t) const override {
        ClipObject::trace(t);
        t.mark(styleSheet);
        t.mark(tabIndex);
    }

private:
    std::shared_ptr<text::Field> field_;
};

// A new text field object for a field on the display (the display side attaches it), with
// TextField.prototype's members in place.
TextFieldObject* newTextField(Machine& m, DisplayHost* host, std::shared_ptr<text::Field> field);

// The field's variable: when it exists, the field shows its value; when it does not but its
// target does, the variable takes the text the field was defined with. Called when a field is
// placed and whenever scripts name a new variable.
void bindTextVariable(Machine& m, TextFieldObject* field);
// Shows the bound variable's value again when it lives on a clip (the player follows clips'
// variables, not other objects'). Called before scripts read the text and after each tick.
void refreshTextVariable(Machine& m, TextFieldObject* field);

// MovieClip.prototype.createTextField (and ASnative 104, 200); installClipClass calls it.
void installTextFieldMethods(Machine& m);

}  // namespace swf::script
