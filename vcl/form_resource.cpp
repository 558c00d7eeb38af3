/*
 * Reads a textual form description into an existing root component and the components nested in
 * it. TLexer turns the text into tokens. TReader parses nested "object Name: Class ... end"
 * blocks, creates each child through the class registry, and sets each property through the
 * TPublisher entries that its component published. Event handler names and fields are resolved
 * through the TMemberTable that the root published. Each component is marked as loading when its
 * block begins, and only after the whole text has been read are they all unmarked and given
 * Loaded, in reading order; errors surface as EFormResourceError with a line number.
 */
#include "vcl/form_resource.h"

#include <any>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "vcl/controls.h"

EFormResourceError::EFormResourceError(int Line, const std::string& Message)
    : std::runtime_error(Line > 0 ? "form resource, line " + std::to_string(Line) + ": " + Message
                                  : "form resource: " + Message),
      mLine(Line) {}

// --- Class registry -------------------------------------------------------------------------

namespace {

// A function-local static is built on its first use, so RegisterClass works even when it is called
// from another file's static initializer.
std::map<std::string, TComponentFactory>& Registry() {
  static std::map<std::string, TComponentFactory> Classes;
  return Classes;
}

}  // namespace

// Registering a name again replaces its earlier factory.
void RegisterClass(const std::string& ClassName, TComponentFactory Factory) {
  Registry()[ClassName] = std::move(Factory);
}

bool IsClassRegistered(const std::string& ClassName) {
  return Registry().count(ClassName) != 0;
}

// --- Published properties -------------------------------------------------------------------

namespace {

// Names a resource value for error messages; the return after the switch covers a Kind outside the
// enumeration.
std::string Describe(const TResourceValue& Value) {
  switch (Value.Kind) {
    case TResourceValue::vkInteger:
      return "the integer " + std::to_string(Value.Integer);
    case TResourceValue::vkString:
      return "the string '" + Value.Text + "'";
    case TResourceValue::vkIdentifier:
      return "'" + Value.Text + "'";
    case TResourceValue::vkSet:
      return "a set";
  }
  return "a value";
}

// Throws without a line number; ReadProperty catches the error and adds the line, the property and
// the component.
[[noreturn]] void Expected(const std::string& What, const TResourceValue& Value) {
  throw std::runtime_error("expected " + What + ", found " + Describe(Value));
}

// Joins the names in table order with ", ", e.g. "alNone, alTop".
std::string Choices(const TPublisher::TIdentifiers& Values) {
  std::string Text;
  for (const auto& [Name, Ordinal] : Values) {
    if (!Text.empty()) Text += ", ";
    Text += Name;
  }
  return Text;
}

// Linear search where the first match wins; the pointer points into Values, so it is valid only as
// long as that table lives.
const long long* FindIdentifier(const TPublisher::TIdentifiers& Values, const std::string& Name) {
  for (const auto& [Text, Ordinal] : Values)
    if (Text == Name) return &Ordinal;
  return nullptr;
}

// TResourceValue holds a long long, so a literal such as 3000000000 lexes fine but is refused
// here.
int CheckedInt(const TResourceValue& Value) {
  if (Value.Integer < INT_MIN || Value.Integer > INT_MAX)
    throw std::runtime_error(std::to_string(Value.Integer) + " does not fit in a 32-bit integer");
  return static_cast<int>(Value.Integer);
}

}  // namespace

// mPrefix is empty except inside Object, which makes nested names such as "Font.Size".
void TPublisher::Add(const std::string& Name, TEntry Entry) {
  mEntries.emplace_back(mPrefix + Name, std::move(Entry));
}

const TPublisher::TEntry* TPublisher::Find(const std::string& Name) const {
  // The last one published wins, so a derived class can redefine an inherited property.
  for (auto Entry = mEntries.rbegin(); Entry != mEntries.rend(); ++Entry)
    if (Entry->first == Name) return &Entry->second;
  return nullptr;
}

void TPublisher::Integer(const std::string& Name, std::function<void(int)> Setter) {
  Integer(Name, std::move(Setter), {});
}

// An integer literal always works. An identifier is looked up in Constants and passes that
// constant's value. With no Constants, an identifier is refused like a string or a set.
void TPublisher::Integer(const std::string& Name, std::function<void(int)> Setter,
                         TIdentifiers Constants) {
  Add(Name, {[Setter = std::move(Setter), Constants = std::move(Constants)](
                 const TResourceValue& Value, const TMemberTable&) {
        if (Value.Kind == TResourceValue::vkInteger) return Setter(CheckedInt(Value));
        if (Value.Kind == TResourceValue::vkIdentifier && !Constants.empty()) {
          const long long* Constant = FindIdentifier(Constants, Value.Text);
          if (Constant == nullptr)
            throw std::runtime_error("'" + Value.Text + "' is not one of " + Choices(Constants));
          return Setter(static_cast<int>(*Constant));
        }
        Expected(Constants.empty() ? "an integer" : "an integer or a named constant", Value);
      }});
}

void TPublisher::String(const std::string& Name, std::function<void(const std::string&)> Setter) {
  Add(Name, {[Setter = std::move(Setter)](const TResourceValue& Value, const TMemberTable&) {
        if (Value.Kind != TResourceValue::vkString) Expected("a string", Value);
        Setter(Value.Text);
      }});
}

// Only the exact identifiers True and False are accepted; "true" or 1 throws.
void TPublisher::Boolean(const std::string& Name, std::function<void(bool)> Setter) {
  Add(Name, {[Setter = std::move(Setter)](const TResourceValue& Value, const TMemberTable&) {
        if (Value.Kind == TResourceValue::vkIdentifier && Value.Text == "True") return Setter(true);
        if (Value.Kind == TResourceValue::vkIdentifier && Value.Text == "False")
          return Setter(false);
        Expected("True or False", Value);
      }});
}

// An enumerated property: the identifier must be one of Values, and its ordinal reaches the
// setter.
void TPublisher::AddIdentifier(const std::string& Name, TIdentifiers Values,
                               std::function<void(long long)> Setter) {
  Add(Name, {[Setter = std::move(Setter), Values = std::move(Values)](const TResourceValue& Value,
                                                                      const TMemberTable&) {
        if (Value.Kind != TResourceValue::vkIdentifier)
          Expected("one of " + Choices(Values), Value);
        const long long* Ordinal = FindIdentifier(Values, Value.Text);
        if (Ordinal == nullptr)
          throw std::runtime_error("'" + Value.Text + "' is not one of " + Choices(Values));
        Setter(*Ordinal);
      }});
}

// [] passes an empty vector; elements keep their written order and duplicates are not removed, so
// [akTop, akTop] passes two items.
void TPublisher::AddSet(const std::string& Name, TIdentifiers Elements,
                        std::function<void(const std::vector<long long>&)> Setter) {
  Add(Name, {[Setter = std::move(Setter), Elements = std::move(Elements)](
                 const TResourceValue& Value, const TMemberTable&) {
        if (Value.Kind != TResourceValue::vkSet) Expected("a set [...]", Value);
        std::vector<long long> Items;
        for (const std::string& Element : Value.Elements) {
          const long long* Ordinal = FindIdentifier(Elements, Element);
          if (Ordinal == nullptr)
            throw std::runtime_error("'" + Element + "' is not one of " + Choices(Elements));
          Items.push_back(*Ordinal);
        }
        Setter(Items);
      }});
}

// The value names a handler in the root's member table. Assign reports false when the stored
// handler does not fit this event, and Name is captured only for that message.
void TPublisher::AddEvent(const std::string& Name, std::function<bool(const std::any&)> Assign) {
  Add(Name, {[Assign = std::move(Assign), Name](const TResourceValue& Value,
                                                const TMemberTable& Handlers) {
        if (Value.Kind != TResourceValue::vkIdentifier) Expected("a handler name", Value);
        const std::any* Handler = Handlers.FindMethod(Value.Text);
        if (Handler == nullptr) throw std::runtime_error("unknown handler '" + Value.Text + "'");
        if (!Assign(*Handler))
          throw std::runtime_error("handler '" + Value.Text + "' does not have the signature of " +
                                   Name);
      }});
}

// Publishes a sub-object's properties under "Name." in a separate publisher, then moves its
// entries here. Prefixes chain, so nesting gives "Outer.Inner.Prop", which ReadProperty builds
// from dotted names.
void TPublisher::Object(const std::string& Name, TPersistent& Object) {
  TPublisher Inner;
  Inner.mPrefix = mPrefix + Name + ".";
  Object.PublishProperties(Inner);
  for (auto& Entry : Inner.mEntries) mEntries.push_back(std::move(Entry));
}

// Linear search; with duplicate names the first one added is found, unlike TPublisher::Find, which
// takes the last.
const std::any* TMemberTable::FindMethod(const std::string& Name) const {
  for (const auto& [Text, Handler] : mMethods)
    if (Text == Name) return &Handler;
  return nullptr;
}

// Returns the assigner for a root field of that name; it reports false when the component cannot
// be stored there.
const std::function<bool(TComponent*)>* TMemberTable::FindField(const std::string& Name) const {
  for (const auto& [Text, Assign] : mFields)
    if (Text == Name) return &Assign;
  return nullptr;
}

// --- Reader ---------------------------------------------------------------------------------

namespace {

// Line is where the token starts; a tkEnd token carries the line reached at the end of the text.
struct TToken {
  enum TKind { tkEnd, tkIdentifier, tkInteger, tkString, tkSymbol };
  TKind Kind = tkEnd;
  std::string Text;  // identifier, string contents, or the symbol
  long long Integer = 0;
  int Line = 1;
};

std::string Show(const TToken& Token) {
  switch (Token.Kind) {
    case TToken::tkEnd:
      return "the end of the text";
    case TToken::tkIdentifier:
      return "'" + Token.Text + "'";
    case TToken::tkInteger:
      return "the integer " + std::to_string(Token.Integer);
    case TToken::tkString:
      return "the string '" + Token.Text + "'";
    case TToken::tkSymbol:
      return "'" + Token.Text + "'";
  }
  return "?";
}

// Splits the text into identifiers, optionally signed integers, single-quoted strings and the
// symbols = : [ ] , . while skipping blanks, newlines and // comments; any other character throws.
class TLexer {
 public:
  explicit TLexer(std::string_view Text) : mText(Text) {}

  TToken Next() {
    SkipSpace();
    TToken Token;
    Token.Line = mLine;
    // Past the end every call returns tkEnd again, so advancing beyond the last token does no
    // harm.
    if (mPos >= mText.size()) return Token;
    char C = mText[mPos];
    if (std::isalpha(static_cast<unsigned char>(C)) || C == '_') {
      std::size_t Start = mPos;
      while (mPos < mText.size() &&
             (std::isalnum(static_cast<unsigned char>(mText[mPos])) || mText[mPos] == '_'))
        ++mPos;
      Token.Kind = TToken::tkIdentifier;
      Token.Text = std::string(mText.substr(Start, mPos - Start));
      return Token;
    }
    // A sign counts only when a digit follows at once: "-5" is an integer, while "- 5" stops at
    // the '-' as an unexpected character.
    if (std::isdigit(static_cast<unsigned char>(C)) ||
        ((C == '-' || C == '+') && mPos + 1 < mText.size() &&
         std::isdigit(static_cast<unsigned char>(mText[mPos + 1])))) {
      std::size_t Start = mPos;
      ++mPos;
      while (mPos < mText.size() && std::isdigit(static_cast<unsigned char>(mText[mPos]))) ++mPos;
      // A number running into a letter, '_' or '.' is refused, and the quoted text includes that
      // character: "12px" gives "malformed number '12p'", and "1.5" gives "malformed number '1.'".
      if (mPos < mText.size() && (std::isalpha(static_cast<unsigned char>(mText[mPos])) ||
                                  mText[mPos] == '_' || mText[mPos] == '.'))
        throw EFormResourceError(
            mLine, "malformed number '" + std::string(mText.substr(Start, mPos - Start + 1)) + "'");
      std::string Digits(mText.substr(Start, mPos - Start));
      // std::from_chars accepts a leading '-' but not '+', so a '+' is stepped over: "+7" parses
      // "7".
      const char* First = Digits.c_str() + (Digits[0] == '+' ? 1 : 0);
      auto [End, Error] = std::from_chars(First, Digits.c_str() + Digits.size(), Token.Integer);
      // A value beyond the long long range, such as 9223372036854775808, makes from_chars report
      // result_out_of_range.
      if (Error != std::errc() || End != Digits.c_str() + Digits.size())
        throw EFormResourceError(mLine, "the integer " + Digits + " is out of range");
      Token.Kind = TToken::tkInteger;
      return Token;
    }
    // A string stays on one line and knows one escape, a doubled quote: 'it''s' becomes it's.
    if (C == '\'') {
      ++mPos;
      Token.Kind = TToken::tkString;
      for (;;) {
        if (mPos >= mText.size() || mText[mPos] == '\n')
          throw EFormResourceError(Token.Line, "unterminated string");
        if (mText[mPos] == '\'') {
          if (mPos + 1 < mText.size() && mText[mPos + 1] == '\'') {
            Token.Text += '\'';
            mPos += 2;
            continue;
          }
          ++mPos;
          return Token;
        }
        Token.Text += mText[mPos++];
      }
    }
    // The '.' symbol joins dotted property names.
    if (C == '=' || C == ':' || C == '[' || C == ']' || C == ',' || C == '.') {
      ++mPos;
      Token.Kind = TToken::tkSymbol;
      Token.Text = std::string(1, C);
      return Token;
    }
    throw EFormResourceError(mLine, std::string("unexpected character '") + C + "'");
  }

 private:
  // A // comment is skipped up to its newline, which the next pass counts; a lone '/' is left for
  // Next to refuse.
  void SkipSpace() {
    while (mPos < mText.size()) {
      char C = mText[mPos];
      if (C == '\n') {
        ++mLine;
        ++mPos;
      } else if (C == ' ' || C == '\t' || C == '\r') {
        ++mPos;
      } else if (C == '/' && mPos + 1 < mText.size() && mText[mPos + 1] == '/') {
        while (mPos < mText.size() && mText[mPos] != '\n') ++mPos;
      } else {
        return;
      }
    }
  }

  std::string_view mText;
  std::size_t mPos = 0;
  int mLine = 1;
};

// Parses with one token of lookahead in mToken; the constructor already reads the first token, so
// a lexing error can be thrown while constructing.
class TReader {
 public:
  TReader(TComponent* Root, std::string_view Text) : mRoot(Root), mLexer(Text) { Advance(); }

  // The root is not created here: its class in the text must equal the given root's ClassName, and
  // only its Name is taken from the header. Its members are published before the body so that
  // fields and handlers can be bound. Loaded runs only when the whole text has been read without
  // an error.
  void Read() {
    int Line = mToken.Line;
    auto [Name, Class] = ReadHeader();
    if (Class != mRoot->ClassName())
      throw EFormResourceError(Line, "the root object " + Name + " is of class " + Class +
                                         ", but the form being read is a " + mRoot->ClassName());
    mRoot->Name = Name;
    mRoot->PublishMembers(mMembers);
    Begin(mRoot);
    ReadBody(mRoot);
    if (mToken.Kind != TToken::tkEnd)
      throw EFormResourceError(mToken.Line,
                               "unexpected " + Show(mToken) + " after the root object's end");
    // mLoaded is in Begin order, so a parent gets Loaded before the children written inside it.
    for (TComponent* Component : mLoaded) {
      Component->SetLoading(false);
      Component->Loaded();
    }
  }

 private:
  void Advance() { mToken = mLexer.Next(); }

  bool IsSymbol(const char* Symbol) const {
    return mToken.Kind == TToken::tkSymbol && mToken.Text == Symbol;
  }
  bool IsWord(const char* Word) const {
    return mToken.Kind == TToken::tkIdentifier && mToken.Text == Word;
  }

  std::string ExpectIdentifier(const std::string& What) {
    if (mToken.Kind != TToken::tkIdentifier)
      throw EFormResourceError(mToken.Line, "expected " + What + ", found " + Show(mToken));
    std::string Text = mToken.Text;
    Advance();
    return Text;
  }

  void ExpectSymbol(const char* Symbol, const std::string& Where) {
    if (!IsSymbol(Symbol))
      throw EFormResourceError(mToken.Line, std::string("expected '") + Symbol + "' " + Where +
                                                ", found " + Show(mToken));
    Advance();
  }

  // object Name: TClass
  std::pair<std::string, std::string> ReadHeader() {
    if (!IsWord("object"))
      throw EFormResourceError(mToken.Line, "expected 'object', found " + Show(mToken));
    Advance();
    std::string Name = ExpectIdentifier("an object name");
    ExpectSymbol(":", "after the object name " + Name);
    std::string Class = ExpectIdentifier("a class name");
    return {Name, Class};
  }

  // Keeps each component's publisher for the whole read, since its properties may still follow its
  // child blocks.
  void Begin(TComponent* Component) {
    Component->SetLoading(true);
    mLoaded.push_back(Component);
    mPublishers[Component] = std::make_unique<TPublisher>();
    Component->PublishProperties(*mPublishers[Component]);
  }

  // Properties and child objects may come in any order until 'end'; if the text ends first, this
  // throws and names the unfinished object.
  void ReadBody(TComponent* Component) {
    for (;;) {
      if (mToken.Kind == TToken::tkEnd)
        throw EFormResourceError(mToken.Line, "missing 'end' of object " + Component->Name);
      if (IsWord("end")) {
        Advance();
        return;
      }
      if (IsWord("object")) {
        ReadChild(Component);
        continue;
      }
      ReadProperty(Component);
    }
  }

  // Every child is made with the root as owner whatever its nesting, so names are unique across
  // the whole form. Nesting only sets Parent for controls, whose enclosing object must be a
  // TWinControl; a component that is not a control may sit anywhere.
  void ReadChild(TComponent* Enclosing) {
    int Line = mToken.Line;
    auto [Name, Class] = ReadHeader();
    auto Factory = Registry().find(Class);
    if (Factory == Registry().end())
      throw EFormResourceError(Line, "unknown class " + Class + " of object " + Name);
    // Checked before the factory runs, so a duplicate name creates nothing.
    if (Name == mRoot->Name || mRoot->FindComponent(Name) != nullptr)
      throw EFormResourceError(Line, "a component named " + Name + " exists already");
    TComponent* Component = Factory->second(mRoot);
    Component->Name = Name;
    if (auto* Control = dynamic_cast<TControl*>(Component)) {
      auto* Parent = dynamic_cast<TWinControl*>(Enclosing);
      if (Parent == nullptr)
        throw EFormResourceError(Line, Name + ": " + Class + " cannot be placed in " +
                                           Enclosing->Name + ", which is not a windowed control");
      Control->SetParent(Parent);
    }
    // A root field of this name is optional; when one exists, it must accept the component.
    if (const auto* Assign = mMembers.FindField(Name); Assign != nullptr && !(*Assign)(Component))
      throw EFormResourceError(
          Line, "the field " + Name + " of " + mRoot->ClassName() + " cannot hold a " + Class);
    Begin(Component);
    ReadBody(Component);
  }

  // Joins dotted names, e.g. Font . Size into "Font.Size", then reads the value and looks the name
  // up in this component's publisher.
  void ReadProperty(TComponent* Component) {
    int Line = mToken.Line;
    std::string Name = ExpectIdentifier("a property name, 'object' or 'end'");
    while (IsSymbol(".")) {
      Advance();
      // Appended in two steps: GCC 12 at -O3 misreads "." + std::string&& as an overlapping copy
      // (-Wrestrict), which breaks Release builds.
      Name += '.';
      Name += ExpectIdentifier("a property name after '.'");
    }
    ExpectSymbol("=", "after the property name " + Name);
    TResourceValue Value = ReadValue();
    const TPublisher::TEntry* Entry = mPublishers[Component]->Find(Name);
    if (Entry == nullptr)
      throw EFormResourceError(Line, "unknown property " + Name + " of " + Component->Name + ": " +
                                         Component->ClassName());
    try {
      Entry->Apply(Value, mMembers);
    } catch (const EFormResourceError&) {
      throw;
    } catch (const std::exception& Error) {
      throw EFormResourceError(Line, Name + " of " + Component->Name + ": " + Error.what());
    }
  }

  // A value is an integer, a string, an identifier or a bracketed set of identifiers. A set may be
  // empty, but a trailing comma as in [a,] throws while expecting a set element.
  TResourceValue ReadValue() {
    TResourceValue Value;
    Value.Line = mToken.Line;
    switch (mToken.Kind) {
      case TToken::tkInteger:
        Value.Kind = TResourceValue::vkInteger;
        Value.Integer = mToken.Integer;
        Advance();
        return Value;
      case TToken::tkString:
        Value.Kind = TResourceValue::vkString;
        Value.Text = mToken.Text;
        Advance();
        return Value;
      case TToken::tkIdentifier:
        // A forgotten value must not swallow the keyword that follows it.
        if (IsWord("end") || IsWord("object"))
          throw EFormResourceError(mToken.Line, "expected a value, found " + Show(mToken));
        Value.Kind = TResourceValue::vkIdentifier;
        Value.Text = mToken.Text;
        Advance();
        return Value;
      default:
        break;
    }
    if (!IsSymbol("["))
      throw EFormResourceError(mToken.Line, "expected a value, found " + Show(mToken));
    Advance();
    Value.Kind = TResourceValue::vkSet;
    if (IsSymbol("]")) {
      Advance();
      return Value;
    }
    for (;;) {
      Value.Elements.push_back(ExpectIdentifier("a set element"));
      if (IsSymbol("]")) {
        Advance();
        return Value;
      }
      ExpectSymbol(",", "or ']' in the set");
    }
  }

  TComponent* mRoot;
  TLexer mLexer;
  TToken mToken;
  TMemberTable mMembers;
  std::vector<TComponent*> mLoaded;
  std::map<TComponent*, std::unique_ptr<TPublisher>> mPublishers;
};

}  // namespace

// Root must already exist and be of the class named first in the text; the reader is used once and
// then dropped.
void ReadComponentResource(TComponent* Root, std::string_view Text) {
  TReader(Root, Text).Read();
}
