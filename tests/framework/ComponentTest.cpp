/*
 * Exercises the component base: owners free what they own, components that asked for free
 * notification hear when a referenced component goes, names are checked per owner, loading holds
 * Loaded back until EndLoading, Assign refuses sources it cannot copy, and the class registry
 * finds classes by name. Most tests build Probe components that append one line per event to a
 * shared Log. They clear the log after setup so that construction events drop out, then compare
 * the exact sequence. The order of lines in each expected Log is what is being pinned down.
 */
#include "framework/base/Component.h"
#include "framework/base/ClassRegistry.h"
#include "framework/base/Lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Records what happens to it and keeps one reference it does not own, cleared on
// opRemove as a dataset clears its connection.
class Probe : public TComponent {
public:
  // SetName runs in the body, after the base constructor has already announced this component to
  // its owner, which is why the owner logs an opInsert with an empty name. A null log makes Record
  // drop every line.
  Probe(TComponent* owner, const std::string& name, Log* log = nullptr) : TComponent(owner), FLog(log) {
    SetName(name);
  }
  // This runs before the base destructor, so the destroyed line always comes ahead of any opRemove
  // lines the base then sends to the owner or to referrers.
  ~Probe() override { Record(Name() + " destroyed"); }

  // FreeNotification asks other to send this Probe an opRemove when it is freed, even when the two
  // have different owners or none. Notification then clears Ref.
  void Refer(TComponent* other) {
    Ref = other;
    other->FreeNotification(this);
  }

  TComponent* Ref = nullptr;
  // Runs inside Loaded, after the call is recorded.
  std::function<void()> OnLoaded;

protected:
  void Loaded() override {
    Record(Name() + " loaded");
    if (OnLoaded) OnLoaded();
  }
  void Notification(TComponent* component, TOperation operation) override {
    // The name of a component still under construction is not set yet.
    Record(Name() + (operation == opInsert ? " +" : " -") + component->Name());
    // Only the single referenced component clears Ref. Every other insert or removal is just
    // logged.
    if (operation == opRemove && component == Ref) Ref = nullptr;
  }

private:
  void Record(const std::string& line) {
    if (FLog) FLog->push_back(line);
  }
  Log* FLog;
};

// Frees its partner in its destructor, as a component frees a helper it created.
class Holder : public Probe {
public:
  using Probe::Probe;
  // If the partner was freed first, Notification has already set Ref to null, and deleting a null
  // pointer does nothing.
  ~Holder() override { delete Ref; }
};

// Owner destroyed comes first because ~Probe runs before the base frees owned components. B comes
// before A because the newest is freed first, and B1 directly follows B because B frees its own
// child before the owner moves on to A.
TEST(Component, OwnerFreesOwnedComponentsLastCreatedFirst) {
  Log log;
  auto* owner = new Probe(nullptr, "Owner", &log);
  new Probe(owner, "A", &log);
  auto* b = new Probe(owner, "B", &log);
  new Probe(b, "B1", &log);
  // Drops the opInsert lines logged during construction.
  log.clear();

  delete owner;
  // The owner's own Notification is gone by then: destructors never reach overrides.
  EXPECT_EQ(log, (Log{"Owner destroyed", "B destroyed", "B1 destroyed", "A destroyed"}));
}

TEST(Component, ComponentFreedBeforeItsOwnerLeavesTheOwnersList) {
  Log log;
  Probe owner(nullptr, "Owner", &log);
  auto* a = new Probe(&owner, "A", &log);
  new Probe(&owner, "B", &log);
  log.clear();

  delete a;
  // Only the owner logs the removal; B, a sibling, hears nothing.
  EXPECT_EQ(log, (Log{"A destroyed", "Owner -A"}));
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0)->Name(), "B");
  EXPECT_EQ(owner.FindComponent("A"), nullptr);
  // Index 1 is past the single remaining entry, so Components raises instead of returning null.
  EXPECT_THROW(owner.Components(1), EListError);
}

TEST(Component, NewComponentIsAnnouncedToItsOwner) {
  Log log;
  Probe owner(nullptr, "Owner", &log);
  Probe child(&owner, "Child", &log);
  // The owner's opInsert for Child, logged with an empty name because Child's SetName has not run
  // yet.
  EXPECT_EQ(log.front(), "Owner +");
}

TEST(Component, FreeNotificationClearsReferencesAcrossOwners) {
  Log log;
  Probe module1(nullptr, "Module1", &log);
  Probe module2(nullptr, "Module2", &log);
  auto* connection = new Probe(&module1, "Connection", &log);
  auto* dataSet = new Probe(&module2, "DataSet", &log);
  dataSet->Refer(connection);
  log.clear();

  delete connection;
  EXPECT_EQ(dataSet->Ref, nullptr);
  // The removal reaches the dataset, which asked through Refer, before Module1, the owner. Module2
  // logs nothing.
  EXPECT_EQ(log, (Log{"Connection destroyed", "DataSet -Connection", "Module1 -Connection"}));
}

TEST(Component, FreedReferrerIsNotToldLater) {
  Log log;
  auto* connection = new Probe(nullptr, "Connection", &log);
  auto* dataSet = new Probe(nullptr, "DataSet", &log);
  dataSet->Refer(connection);
  // Freeing the referrer must withdraw its request, otherwise the connection would later call
  // Notification on a freed object.
  delete dataSet;
  log.clear();

  delete connection;
  EXPECT_EQ(log, (Log{"Connection destroyed"}));
}

TEST(Component, RemovedFreeNotificationIsNotSent) {
  Log log;
  auto* connection = new Probe(nullptr, "Connection", &log);
  Probe dataSet(nullptr, "DataSet", &log);
  dataSet.Refer(connection);
  connection->RemoveFreeNotification(&dataSet);
  log.clear();

  delete connection;
  EXPECT_EQ(log, (Log{"Connection destroyed"}));
}

TEST(Component, ComponentsThatReferToEachOtherAreToldOnce) {
  // Each side asked for the other's free notification, and the loop frees either side first.
  for (bool firstGoesFirst : {true, false}) {
    Log log;
    auto* a = new Probe(nullptr, "A", &log);
    auto* b = new Probe(nullptr, "B", &log);
    a->Refer(b);
    b->Refer(a);
    log.clear();

    Probe* gone = firstGoesFirst ? a : b;
    Probe* stays = firstGoesFirst ? b : a;
    delete gone;
    EXPECT_EQ(stays->Ref, nullptr);
    // Two lines: the freed one's destruction and the survivor's removal line.
    EXPECT_EQ(log.size(), 2u);
    delete stays;
    // Only the survivor's own destruction is added, so the freed component's request was dropped
    // with it.
    EXPECT_EQ(log.size(), 3u) << "a freed component must not be told again";
  }
}

TEST(Component, OwnerThatAlsoAskedForFreeNotificationIsToldOnce) {
  Log log;
  Probe owner(nullptr, "Owner", &log);
  auto* child = new Probe(&owner, "Child", &log);
  owner.Refer(child);
  log.clear();

  delete child;
  EXPECT_EQ(owner.Ref, nullptr);
  // The owner is both owner and requester, yet it logs a single removal line.
  EXPECT_EQ(log, (Log{"Child destroyed", "Owner -Child"}));
}

TEST(Component, DestructorThatFreesAnotherComponentOfTheSameOwner) {
  // Either the owner reaches the holder first (which frees its partner while the
  // partner is still listed), or the partner first (and the holder must forget it).
  for (bool holderCreatedLast : {true, false}) {
    Log log;
    auto* owner = new Probe(nullptr, "Owner", &log);
    Holder* holder = nullptr;
    Probe* partner = nullptr;
    if (holderCreatedLast) {
      partner = new Probe(owner, "Partner", &log);
      holder = new Holder(owner, "Holder", &log);
    } else {
      holder = new Holder(owner, "Holder", &log);
      partner = new Probe(owner, "Partner", &log);
    }
    holder->Refer(partner);
    log.clear();

    // Counting destroyed lines keeps the check independent of the order each case produces. Three
    // means owner, holder and partner were each destroyed exactly once, with no double free.
    delete owner;
    int destroyed = 0;
    for (const std::string& line : log)
      destroyed += line.find("destroyed") != std::string::npos;
    EXPECT_EQ(destroyed, 3) << (holderCreatedLast ? "holder last" : "holder first");
  }
}

// A form that frees its controls while it is still whole.
class FormProbe : public Probe {
public:
  using Probe::Probe;
  // DestroyComponents runs while the object is still a FormProbe, so its Notification override
  // still answers, unlike the first test where the owner's own lines never appear.
  ~FormProbe() override { DestroyComponents(); }
};

TEST(Component, OwnerFreeingItsComponentsEarlyHearsOfEachOnce) {
  Log log;
  auto* form = new FormProbe(nullptr, "Form", &log);
  auto* edit = new Probe(form, "Edit", &log);
  form->Refer(edit);
  log.clear();

  delete form;
  // Form hears of Edit once, although it is both owner and requester, and before Edit's destructor
  // logs.
  EXPECT_EQ(log, (Log{"Form -Edit", "Edit destroyed", "Form destroyed"}));
}

class DestroyWatcher : public TComponent {
public:
  DestroyWatcher(TComponent* owner, bool& sawDestroying) : TComponent(owner), FSawDestroying(sawDestroying) {}
  // The watcher is a grandchild, so csDestroying must have spread from the owner through the
  // intermediate TComponent by the time it is freed.
  ~DestroyWatcher() override { FSawDestroying = ComponentState() & csDestroying; }

private:
  bool& FSawDestroying;
};

TEST(Component, OwnedComponentsKnowTheyAreBeingDestroyed) {
  bool sawDestroying = false;
  auto* owner = new TComponent(nullptr);
  new DestroyWatcher(new TComponent(owner), sawDestroying);
  delete owner;
  EXPECT_TRUE(sawDestroying);
}

TEST(Component, NamesAreUniqueAmongOwnedComponentsWithoutRegardToCase) {
  Probe owner(nullptr, "Owner");
  Probe query(&owner, "Query");
  // Empty names are allowed and never clash, as the later unnamed sibling shows.
  Probe other(&owner, "");

  try {
    other.SetName("QUERY");
    FAIL() << "duplicate name accepted";
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), "A component named QUERY already exists");
  }
  // A refused SetName leaves the previous name in place.
  EXPECT_EQ(other.Name(), "");

  query.SetName("QUERY"); // renaming itself is no clash
  EXPECT_EQ(owner.FindComponent("query"), &query);
  Probe unnamed(&owner, "");
  // An empty name is never found, even with two unnamed components listed.
  EXPECT_EQ(owner.FindComponent(""), nullptr);

  Probe elsewhere(nullptr, "Query"); // another owner, another namespace
  Probe nested(&query, "Query");
  // FindComponent looks only at direct children, so the nested namesake under Query is not
  // returned.
  EXPECT_EQ(owner.FindComponent("Query"), &query);
}

TEST(Component, TagIsAPlainInteger) {
  Probe connection(nullptr, "Connection");
  EXPECT_EQ(connection.Tag(), 0);
  // Tag is read back unchanged and starts at 0.
  connection.SetTag(connection.Tag() + 1);
  EXPECT_EQ(connection.Tag(), 1);
}

TEST(Component, LoadingAppliesLoadedChildrenFirstAfterAllPropertiesAreIn) {
  Log log;
  Probe module(nullptr, "Module", &log);
  auto* early = new Probe(&module, "Early", &log);
  module.BeginLoading();
  auto* late = new Probe(&module, "Late", &log);
  auto* nested = new Probe(late, "Nested", &log);
  // Early existed before BeginLoading, so BeginLoading marks components already owned, and those
  // created afterwards, grandchildren included.
  for (TComponent* c : std::vector<TComponent*>{&module, early, late, nested})
    EXPECT_EQ(c->ComponentState(), csLoading | csReading) << c->Name();

  early->OnLoaded = [&] {
    // Nothing reads any more, but the components not yet loaded still say so.
    EXPECT_EQ(early->ComponentState(), 0u);
    EXPECT_EQ(late->ComponentState(), csLoading);
    EXPECT_EQ(module.ComponentState(), csLoading);
  };
  log.clear();
  module.EndLoading();
  // Owned components load in creation order, each after its own children (Nested before Late), and
  // the module loads last.
  EXPECT_EQ(log, (Log{"Early loaded", "Nested loaded", "Late loaded", "Module loaded"}));
  EXPECT_EQ(module.ComponentState(), 0u);
  EXPECT_EQ(nested->ComponentState(), 0u);
}

TEST(Component, LoadedThatFreesASiblingDoesNotDerailLoading) {
  Log log;
  Probe module(nullptr, "Module", &log);
  module.BeginLoading();
  auto* first = new Probe(&module, "First", &log);
  auto* second = new Probe(&module, "Second", &log);
  new Probe(&module, "Third", &log);
  // Deleting Second during First's Loaded shrinks the list mid-loop. Loading must skip it and
  // still reach Third.
  first->OnLoaded = [&] { delete second; };
  log.clear();

  module.EndLoading();
  EXPECT_EQ(log,
            (Log{"First loaded", "Second destroyed", "Module -Second", "Third loaded", "Module loaded"}));
}

TEST(Component, FailingLoadedLeavesNoComponentLoading) {
  Probe module(nullptr, "Module");
  module.BeginLoading();
  auto* failing = new Probe(&module, "Connection");
  auto* next = new Probe(&module, "Query");
  failing->OnLoaded = [] { throw Exception("Cannot connect to database"); };

  EXPECT_THROW(module.EndLoading(), Exception);
  EXPECT_EQ(next->ComponentState(), 0u);
  // The exception leaves EndLoading, yet neither Query nor the module keeps any state flag.
  EXPECT_EQ(module.ComponentState(), 0u);
}

// Empty subclasses exist only for their class names in the messages.
class TPicture : public TPersistent {};
class TIconList : public TPersistent {};

TEST(Persistent, AssignWithoutAKnownWayToCopyRaises) {
  TIconList icons;
  TPicture picture;
  EXPECT_EQ(icons.ClassName(), "TIconList");
  struct Case {
    const TPersistent* source;
    const char* message;
  } cases[] = {{&picture, "Cannot assign a TPicture to a TIconList"},
               {nullptr, "Cannot assign a nil to a TIconList"}};
  for (const Case& c : cases) {
    try {
      icons.Assign(c.source);
      ADD_FAILURE() << c.message;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

class TConnectFormStub : public TComponent {
public:
  using TComponent::TComponent;
};

TEST(ClassRegistry, FindsRegisteredClassesByNameWithoutRegardToCase) {
  RegisterClass<TConnectFormStub>();
  const TComponentClass* found = FindClass("tconnectformstub");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Name, "TConnectFormStub");

  Probe owner(nullptr, "Owner");
  // Create builds an instance of the registered type, with the given owner. The Probe owner then
  // frees it at the end of the scope.
  TComponent* form = found->Create(&owner);
  EXPECT_NE(dynamic_cast<TConnectFormStub*>(form), nullptr);
  EXPECT_EQ(form->Owner(), &owner);
  // GetClass looks the name up without regard to case and returns the same entry FindClass found.
  EXPECT_EQ(&GetClass("TCONNECTFORMSTUB"), found);
}

TEST(ClassRegistry, UnknownClass) {
  EXPECT_EQ(FindClass("TNoSuchForm"), nullptr);
  try {
    // Unlike FindClass, GetClass raises for an unknown name.
    GetClass("TNoSuchForm");
    FAIL() << "no exception";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class TNoSuchForm not found");
  }
}

} // namespace
