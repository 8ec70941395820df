/*
 * Tests for the error classes and ErrorReporter. They check that each factory fixes the code,
 * position, source id and string parameter, and that accept dispatches on the dynamic type even
 * through a base pointer. The ErrorReporter tests cover the count and order of reports and the
 * folding of repeated placed errors within a LoadScope. They also cover the marks that record
 * which member of which instance was already reported: these are looked up from ObjectNames built
 * in several ways, cleared by forgetReportedValues, and hidden or kept across loads.
 */
#include <kelvo/Error.h>
#include <kelvo/ErrorReporter.h>

#include <gtest/gtest.h>

#include <kelvo/ObjectName.h>

#include <string>
#include <vector>

using namespace Kelvo;

namespace {

// Each overload tags its answer with a different prefix, so a test can tell which overload accept
// chose.
struct NamingVisitor : ErrorVisitor {
    std::string visit(const Error& e) override { return "error " + std::to_string(e.getErrorCode()); }
    std::string visit(const CycleFoundError& e) override { return "cycle " + e.getModelName(); }
    std::string visit(const StringParameterError& e) override { return "param " + e.getStringParameter(); }
};

// Builds an identifier token at the given line and column; factories that take tokens read their
// position from it.
Token at(std::string lexeme, line_t line, col_t column) {
    return Token(TokenType::Identifier, std::move(lexeme), line, column);
}

// Factories that take a token path use the first token's position (4, 9) and join the lexemes with
// dots ("a.b.c"). The factories differ in argument order: ReferencesAreReadOnly,
// ModelNotInitializable and DependencyNotSatisfied take the parameter before the source id.
// MethodNotFound takes its parameter from the string argument, not from the token's lexeme.
TEST(Error, FactoriesFixCodesAndPositions) {
    struct Case {
        std::shared_ptr<StringParameterError> error;
        error_code_t code;
        line_t line;
        col_t column;
        std::string source, parameter;
    };
    const TokenVector path{at("a", 4, 9), at("b", 4, 11), at("c", 4, 13)};
    const Case cases[] = {
        {TypeNotFound::create(path, "f"), 20001, 4, 9, "f", "a.b.c"},
        {VariableNotFound::create(1, 2, "f", "v"), 20002, 1, 2, "f", "v"},
        {MethodNotFound::create(at("m", 3, 4), "A.m", "f"), 20003, 3, 4, "f", "A.m"},
        {MemberNotFound::create(at("x", 5, 6), "f"), 20004, 5, 6, "f", "x"},
        {SymbolAlreadyDefined::create(1, 2, "f", "s"), 20006, 1, 2, "f", "s"},
        {SymbolAlreadyAssigned::create(at("y", 7, 8), "f"), 20007, 7, 8, "f", "y"},
        {ExpectedTrait::create(path, "f"), 20015, 4, 9, "f", "a.b.c"},
        {ReferencesAreReadOnly::create(1, 2, "r", "f"), 20019, 1, 2, "f", "r"},
        {NoPluginForImportedFile::create(1, 2, "f", "p"), 10022, 1, 2, "f", "p"},
        {ImportedFileNotFound::create(1, 2, "f", "i"), 10023, 1, 2, "f", "i"},
        {MissingAssignmentError::create(1, 2, "f", "A.x"), 30003, 1, 2, "f", "A.x"},
        {CircularDependency::create(1, 2, "f", "a -> a"), 30004, 1, 2, "f", "a -> a"},
        {ModelDeclarationNotFound::create(1, 1, "f", "M"), 30008, 1, 1, "f", "M"},
        {FileNotFound::create(0, 0, "f", "n"), 30009, 0, 0, "f", "n"},
        {ModelNotInitializable::create(1, 2, "m", "f"), 30010, 1, 2, "f", "m"},
        {DependencyNotSatisfied::create(1, 2, "d", "f"), 30011, 1, 2, "f", "d"},
        {StringParameterError::create(12345, 1, 2, "f", "s"), 12345, 1, 2, "f", "s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error->getErrorCode(), c.code);
        EXPECT_EQ(c.error->getLine(), c.line) << c.code;
        EXPECT_EQ(c.error->getColumn(), c.column) << c.code;
        EXPECT_EQ(c.error->getSourceId(), c.source) << c.code;
        EXPECT_EQ(c.error->getStringParameter(), c.parameter) << c.code;
    }
}

// Each named accessor returns the string that was passed to create.
TEST(Error, NamedAccessorsReadTheParameter) {
    EXPECT_EQ(TypeNotFound::create({at("a", 1, 1)}, "f")->getTypeSegments(), "a");
    EXPECT_EQ(MissingAssignmentError::create(1, 1, "f", "p")->getVarDeclarationPath(), "p");
    EXPECT_EQ(CircularDependency::create(1, 1, "f", "c")->getCycleAsString(), "c");
    EXPECT_EQ(ModelDeclarationNotFound::create(1, 1, "f", "M")->getModelName(), "M");
}

// CycleFoundError carries code 20008 and two strings, the model name and the cycle text. accept
// called through a shared_ptr to Error still reaches the overload for the dynamic type, and a
// plain Error reaches the base overload.
TEST(Error, CycleFoundErrorAndVisitorDispatch) {
    const auto cycle = CycleFoundError::create(3, 5, "f", "M", "a -> b -> a");
    EXPECT_EQ(cycle->getErrorCode(), 20008);
    EXPECT_EQ(cycle->getSourceId(), "f");
    EXPECT_EQ(cycle->getModelName(), "M");
    EXPECT_EQ(cycle->getCyclicNodesAsString(), "a -> b -> a");

    NamingVisitor visitor;
    const std::shared_ptr<Error> plain = Error::create(99999, 0, 0, "");
    const std::shared_ptr<Error> asBase = cycle;
    const std::shared_ptr<Error> named = MemberNotFound::create(at("x", 1, 1), "f");
    EXPECT_EQ(plain->accept(visitor), "error 99999");
    EXPECT_EQ(asBase->accept(visitor), "cycle M");
    EXPECT_EQ(named->accept(visitor), "param x");
}

// With no LoadScope open nothing is folded: the same pointer reported twice counts twice, and
// iteration walks all three reports.
TEST(ErrorReporter, KeepsEveryReportInOrder) {
    ErrorReporter reporter;
    EXPECT_EQ(reporter.getErrorCount(), 0u);
    const auto first = Error::create(1, 1, 1, "a");
    reporter.reportError(first);
    reporter.reportError(first);
    reporter.reportError(Error::create(2, 1, 1, "b"));
    ASSERT_EQ(reporter.getErrorCount(), 3u);
    const Errors errors = reporter.getErrors();
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_EQ(errors[2]->getErrorCode(), 2);
    std::size_t walked = 0;
    for (const auto& error : reporter) walked += error != nullptr;
    EXPECT_EQ(walked, 3u);
}

// Within a load an error with the code, place and text of one reported
// already is the same fault; one without a line says nothing of where it
// was made, and each is kept.
TEST(ErrorReporter, FoldsOnlyPlacedRepeatsWithinALoad) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Error>> reported;
        std::size_t kept;
    };
    // OtherFile and OtherColumn use a plain Error, which has no text, so only the source id or the
    // column tells the two apart.
    const Case cases[] = {
        {"SamePlaceAndText",
         {StringParameterError::create(20005, 3, 18, "a", "t"), StringParameterError::create(20005, 3, 18, "a", "t")},
         1},
        {"OtherText",
         {StringParameterError::create(20005, 3, 18, "a", "t"), StringParameterError::create(20005, 3, 18, "a", "u")},
         2},
        {"OtherFile", {Error::create(30001, 3, 22, "a"), Error::create(30001, 3, 22, "b")}, 2},
        {"OtherColumn", {Error::create(30001, 3, 22, "a"), Error::create(30001, 3, 23, "a")}, 2},
        {"NoLine",
         {StringParameterError::create(20005, 0, 0, "a", "t"), StringParameterError::create(20005, 0, 0, "a", "t")},
         2},
    };
    // Every case gets a fresh reporter, so the counts of one case cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorReporter reporter;
        {
            ErrorReporter::LoadScope load(reporter);
            for (const auto& error : c.reported) reporter.reportError(error);
        }
        EXPECT_EQ(reporter.getErrorCount(), c.kept);
        // The next load reports its own errors again.
        {
            ErrorReporter::LoadScope load(reporter);
            reporter.reportError(c.reported.front());
        }
        EXPECT_EQ(reporter.getErrorCount(), c.kept + 1);
    }
}

// A member marked in an instance is found from the name of the object that
// reads it and the member's name, however the object's name was made: as a
// chain of links, as one whole dotted text, or mixed, with empty segments;
// and only in that instance.
TEST(ErrorReporter, FindsAMarkedInstanceFromTheReadersName) {
    using Core::ObjectName;
    const ObjectName m("M");
    const ObjectName m_c(m, "c");
    const ObjectName m_c_h(m_c, "h");
    struct Case {
        const char* name;
        ObjectName object;
        std::string member;
        bool found;
    };
    const Case cases[] = {
        {"Chained", m_c_h, "p.z", true},
        {"Whole", ObjectName("M.c.h"), "p.z", true},
        {"WholeThenChained", ObjectName(ObjectName("M.c"), "h"), "p.z", true},
        {"MemberSplitAcrossTheName", m_c, "h.p.z", true},
        {"OtherMember", m_c_h, "p.y", false},
        {"Holder", m_c, "p.z", false},
        {"Deeper", ObjectName(m_c_h, "h"), "p.z", false},
        {"PrefixOfASegment", ObjectName(ObjectName(m, "c"), "hh"), "p.z", false},
        {"EmptySegment", ObjectName(ObjectName(m, ""), "c"), "z", true},
        {"Unnamed", ObjectName(), "z", true},
        {"UnnamedHolder", ObjectName(ObjectName(), "c"), "z", true},
        {"UnnamedHolderWhole", ObjectName(".c"), "z", true},
        {"EmptyName", ObjectName(std::string()), "y", false},
    };
    // line serves only for its address, which identifies the instance; a different address, or
    // nullptr, must find none of the marks.
    int line = 0;
    const void* other = &cases;
    ErrorReporter reporter;
    for (const Case& c : cases) {
        EXPECT_FALSE(reporter.isValueReportedIn(&line, c.object, c.member)) << c.name;
    }
    // Marks are full dotted paths of object name plus member. The last three cover an empty
    // segment, an unnamed object and an unnamed holder, matching the EmptySegment, Unnamed and
    // UnnamedHolder cases.
    reporter.markValueReportedIn(&line, std::string("M.c.h.p.z"));
    reporter.markValueReportedIn(&line, std::string("M..c.z"));
    reporter.markValueReportedIn(&line, std::string(".z"));
    reporter.markValueReportedIn(&line, std::string(".c.z"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked twice: the second answer comes from the names kept.
        EXPECT_EQ(reporter.isValueReportedIn(&line, c.object, c.member), c.found);
        EXPECT_EQ(reporter.isValueReportedIn(&line, c.object, c.member), c.found);
        EXPECT_FALSE(reporter.isValueReportedIn(other, c.object, c.member));
        EXPECT_FALSE(reporter.isValueReportedIn(nullptr, c.object, c.member));
    }

    // Forgotten with the marks, the names kept answer nothing of the next
    // marks, whose instances take the numbers of the old ones.
    reporter.forgetReportedValues();
    reporter.markValueReportedIn(&line, std::string("N.c.h.p.y"));
    for (const Case& c : cases) {
        EXPECT_FALSE(reporter.isValueReportedIn(&line, c.object, c.member)) << c.name;
    }
    EXPECT_TRUE(reporter.isValueReportedIn(&line, ObjectName(ObjectName(ObjectName("N"), "c"), "h"), "p.y"));

    // A load starts afresh; the names kept end with it, its marks stay.
    const ObjectName n_c(ObjectName("N"), "c");
    {
        ErrorReporter::LoadScope load(reporter);
        // The mark made before the load is not visible inside it.
        EXPECT_FALSE(reporter.isValueReportedIn(&line, n_c, "h.p.y"));
        reporter.markValueReportedIn(&line, std::string("N.c.h.p.z"));
        EXPECT_TRUE(reporter.isValueReportedIn(&line, n_c, "h.p.z"));
        EXPECT_FALSE(reporter.isValueReportedIn(&line, n_c, "h.p.y"));
    }
    // After the load, its N.c.h.p.z mark answers both from n_c with h.p.z and from the deeper name
    // with p.z. N.c.h.p.y, which was marked before the load, is still not found.
    EXPECT_TRUE(reporter.isValueReportedIn(&line, n_c, "h.p.z"));
    EXPECT_TRUE(reporter.isValueReportedIn(&line, ObjectName(n_c, "h"), "p.z"));
    EXPECT_FALSE(reporter.isValueReportedIn(&line, ObjectName(n_c, "h"), "p.y"));
}

}  // namespace
