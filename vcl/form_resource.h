// The form resource: a DFM-like text compiled into the program, read when a form is created.
//
//   object FormMain: TFormMain          the root; its class must be the form's ClassName()
//     Caption = 'It''s'                 'string' ('' is a quote), UTF-8 as written
//     Left = -8                         signed 32-bit integer
//     Align = alClient                  identifier (enumeration value, named constant)
//     Visible = True                    True / False
//     Anchors = [akLeft, akTop]         set
//     Font.Name = 'Tahoma'              dotted name: a property of a published sub-object
//     OnCreate = FormCreate             event: the root's published handler of that name
//     object Child1: TSomeControl       nested object: created by the class registry, owned
//       ...                             by the root, child of the enclosing windowed control
//     end                               (non-visual components get no parent)
//   end
// Names, identifiers and keywords are matched exactly as written (case-sensitive). `//`
// starts a comment that runs to the end of the line.
//
// Order of reading: each object is created, named and parented when its `object` line is
// read, its properties are set in text order, and the root's field of the same name is
// assigned. After the whole text is read, Loaded() runs on every component in reading order
// (the root first, then the objects as they appear); a form raises OnCreate after that.
//
// Any fault (syntax, unknown class, property, value or handler, a handler whose signature
// differs from the event's, a duplicate name) throws EFormResourceError: one line naming the
// fault and its line number. Nothing is skipped or guessed.
#pragma once

#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "vcl/classes.h"

class EFormResourceError : public std::runtime_error {
 public:
  // Line is 1-based; 0 when the fault has no line (for example an empty resource).
  EFormResourceError(int Line, const std::string& Message);
  int Line() const { return mLine; }

 private:
  int mLine;
};

// The class registry: how `object Name: TClass` makes a component. The framework registers its
// own classes in FrameworkStartUp; every other module registers its classes in its start-up.
using TComponentFactory = std::function<TComponent*(TComponent* Owner)>;
void RegisterClass(const std::string& ClassName, TComponentFactory Factory);
template <class T>
void RegisterClass(const std::string& ClassName) {
  RegisterClass(ClassName, [](TComponent* Owner) -> TComponent* { return new T(Owner); });
}
bool IsClassRegistered(const std::string& ClassName);

// A value as read from the text; property setters see it through TPublisher.
struct TResourceValue {
  enum TKind { vkInteger, vkString, vkIdentifier, vkSet };
  TKind Kind = vkInteger;
  long long Integer = 0;
  std::string Text;                   // string contents or identifier
  std::vector<std::string> Elements;  // set elements
  int Line = 0;
};

// A component's published properties, collected by PublishProperties.
class TPublisher {
 public:
  using TIdentifiers = std::vector<std::pair<std::string, long long>>;

  void Integer(const std::string& Name, std::function<void(int)> Setter);
  // An integer that may also be written as one of the named constants (colours, for example).
  void Integer(const std::string& Name, std::function<void(int)> Setter, TIdentifiers Constants);
  void String(const std::string& Name, std::function<void(const std::string&)> Setter);
  void Boolean(const std::string& Name, std::function<void(bool)> Setter);
  template <class E>
  void Enumeration(const std::string& Name, const std::vector<std::pair<std::string, E>>& Values,
                   std::function<void(E)> Setter) {
    AddIdentifier(Name, Widen(Values),
                  [Setter = std::move(Setter)](long long Value) { Setter(static_cast<E>(Value)); });
  }
  template <class E>
  void Set(const std::string& Name, const std::vector<std::pair<std::string, E>>& Elements,
           std::function<void(TSet<E>)> Setter) {
    AddSet(Name, Widen(Elements),
           [Setter = std::move(Setter)](const std::vector<long long>& Items) {
             TSet<E> Result;
             for (long long Item : Items) Result.Include(static_cast<E>(Item));
             Setter(Result);
           });
  }
  // An event: the handler named in the text must have exactly the event's signature.
  template <class... A>
  void Event(const std::string& Name, std::function<void(A...)>& Field) {
    AddEvent(Name, [&Field](const std::any& Handler) {
      auto* Bound = std::any_cast<std::function<void(A...)>>(&Handler);
      if (Bound == nullptr) return false;
      Field = *Bound;
      return true;
    });
  }
  // The sub-object's properties, published as "Name.Property".
  void Object(const std::string& Name, TPersistent& Object);

  // Reader side.
  struct TEntry {
    std::function<void(const TResourceValue& Value, const TMemberTable& Handlers)> Apply;
  };
  const TEntry* Find(const std::string& Name) const;

 private:
  template <class E>
  static TIdentifiers Widen(const std::vector<std::pair<std::string, E>>& Values) {
    TIdentifiers Result;
    for (const auto& [Text, Value] : Values)
      Result.emplace_back(Text, static_cast<long long>(Value));
    return Result;
  }
  void AddIdentifier(const std::string& Name, TIdentifiers Values,
                     std::function<void(long long)> Setter);
  void AddSet(const std::string& Name, TIdentifiers Elements,
              std::function<void(const std::vector<long long>&)> Setter);
  void AddEvent(const std::string& Name, std::function<bool(const std::any&)> Assign);
  void Add(const std::string& Name, TEntry Entry);

  std::string mPrefix;
  std::vector<std::pair<std::string, TEntry>> mEntries;
};

// One entry of a form's handler table: { "FormCreate", &TFormMain::FormCreate }.
template <class C>
struct TPublishedMethod {
  template <class... A>
  TPublishedMethod(const char* AName, void (C::*Method)(A...))
      : Name(AName), Bind([Method](C* Object) {
          return std::any(std::function<void(A...)>(
              [Object, Method](A... Args) { (Object->*Method)(std::forward<A>(Args)...); }));
        }) {}
  const char* Name;
  std::function<std::any(C*)> Bind;
};

// A root's published fields and event handlers (see TComponent::PublishMembers).
class TMemberTable {
 public:
  template <class C>
  void Methods(C* Object, std::initializer_list<TPublishedMethod<C>> Table) {
    for (const auto& Entry : Table) mMethods.emplace_back(Entry.Name, Entry.Bind(Object));
  }
  template <class C, class... A>
  void Method(const std::string& Name, C* Object, void (C::*Handler)(A...)) {
    Methods(Object, {TPublishedMethod<C>(Name.c_str(), Handler)});
  }
  // The field is assigned the object of that name; its class must fit the field's type.
  template <class T>
  void Field(const std::string& Name, T*& Field) {
    mFields.emplace_back(Name, [&Field](TComponent* Component) {
      T* Typed = dynamic_cast<T*>(Component);
      if (Typed == nullptr) return false;
      Field = Typed;
      return true;
    });
  }

  const std::any* FindMethod(const std::string& Name) const;
  // Nullptr when the root has no field of that name.
  const std::function<bool(TComponent*)>* FindField(const std::string& Name) const;

 private:
  std::vector<std::pair<std::string, std::any>> mMethods;
  std::vector<std::pair<std::string, std::function<bool(TComponent*)>>> mFields;
};

// Reads the resource into Root (which exists already): names it, sets its properties, makes
// the nested objects, binds fields and events, then runs Loaded on every component.
void ReadComponentResource(TComponent* Root, std::string_view Text);
