/*
 * Compiles LittleFoot source, a small C-like language, into trees of statements and expressions
 * and runs its functions by walking those trees. compile() splits the source into tokens, parses
 * them in one pass that binds each variable to a numbered slot, then links calls to functions, and
 * keeps the program only if all of that worked. call() must come after it: it finds a function,
 * stores the host for the built-ins and executes the body. Globals belong to the program and last
 * from call to call; locals live in a frame per function call. Errors travel as exceptions and end
 * in these two methods.
 */
#include "modulation/blocks/LittleFootInterpreter.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace blocks
{
    namespace
    {
        // A run stops when it goes deeper or longer than this.
        constexpr int maxCallDepth = 64;
        // A step is one statement or one expression node, summed over a whole call from the host
        // and not per function. Even 'while (true) {}' uses two steps a turn, one for the
        // condition and one for the body, so it ends too.
        constexpr long long maxStepsPerCall = 10000000;

        // A Value only tells int from float. A bool is stored as an int of 0 or 1, so the declared
        // type kept in the tree is what decides how a stored value is converted.
        enum class Type
        {
            voidType,
            intType,
            floatType,
            boolType
        };

        using Value = LittleFootInterpreter::Value;

        // Keeps the low 32 bits as a signed number, passing through unsigned types so that
        // overflow is not undefined: 2147483648 becomes -2147483648 and 0xffffffff becomes -1.
        juce::int32 wrap (long long v) noexcept
        {
            return (juce::int32) (juce::uint32) (unsigned long long) v;
        }

        // Stores into variables go through here, so a slot keeps the kind of its declared type. A
        // bool is tested against zero before any truncation: 0.5 gives 1 as a bool but 0 as an
        // int. void is handled like int, which gives a void function an int 0 as its result.
        Value convert (const Value& v, Type type) noexcept
        {
            switch (type)
            {
                case Type::floatType:
                    return Value::ofFloat (v.asFloat());
                case Type::boolType:
                    return Value::ofInt ((v.isFloat ? v.f != 0.0f : v.i != 0) ? 1 : 0);
                case Type::intType:
                case Type::voidType:
                    break;
            }

            return Value::ofInt (v.asInt());
        }

        // Nothing is truncated first, so a fraction such as 0.25 counts as true.
        bool isTrue (const Value& v) noexcept
        {
            return v.isFloat ? v.f != 0.0f : v.i != 0;
        }

        //==============================================================================
        struct Token
        {
            enum Kind
            {
                identifier,
                integer,
                real,
                symbol,
                end
            };

            // The default kind is the end marker. tokenise() relies on it twice: for the last
            // token, and to notice that no symbol matched.
            Kind kind = end;
            std::string text;
            long long integerValue = 0;
            double realValue = 0.0;
            int line = 1;
        };

        // Thrown while tokenising, parsing and linking calls. compile() catches it and puts the
        // line in front of the message.
        struct SyntaxError : std::runtime_error
        {
            SyntaxError (const std::string& message, int lineNumber)
                : std::runtime_error (message),
                  line (lineNumber)
            {
            }
            int line;
        };

        // Ends a run from any depth of the tree at once; call() catches it and returns false.
        struct RunError : std::runtime_error
        {
            using std::runtime_error::runtime_error;
        };

        // Drops white space and comments but counts their line breaks, so that each token carries
        // its line. The list ends with an end token and is therefore never empty, which lets the
        // parser look ahead without a range check.
        std::vector<Token> tokenise (const std::string& source)
        {
            // Longer symbols come before their own beginnings because the first match wins. With
            // '<' ahead of '<<=', the text 'a <<= 1' would start with a lone '<'.
            static const char* const symbols[] = { "<<=", ">>=", "==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=",
                                                   "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "<<", ">>", "(",  ")",
                                                   "{",   "}",   ";",  ",",  "=",  "<",  ">",  "+",  "-",  "*",  "/",
                                                   "%",   "!",   "~",  "&",  "|",  "^",  "?",  ":" };
            std::vector<Token> tokens;
            size_t i = 0;
            int line = 1;

            while (i < source.size())
            {
                const char c = source[i];

                if (c == '\n')
                {
                    ++line;
                    ++i;
                    continue;
                }

                // The cast is needed here and below: the character functions are undefined for
                // negative values, which a non-ASCII byte has where char is signed.
                if (std::isspace ((unsigned char) c))
                {
                    ++i;
                    continue;
                }

                // compare() stops at the end of the source, so a single '/' as the last character
                // cannot match. The line break after the comment is left unread, and the branch
                // above counts it on the next turn.
                if (source.compare (i, 2, "//") == 0)
                {
                    while (i < source.size() && source[i] != '\n')
                        ++i;
                    continue;
                }

                if (source.compare (i, 2, "/*") == 0)
                {
                    const auto close = source.find ("*/", i + 2);

                    if (close == std::string::npos)
                        throw SyntaxError ("unclosed comment", line);

                    // The comment is skipped in one jump, so its line breaks are added here.
                    // Without this, later errors would name a line too far up.
                    for (size_t k = i; k < close; ++k)
                        line += source[k] == '\n' ? 1 : 0;

                    i = close + 2;
                    continue;
                }

                Token token;
                token.line = line;

                if (std::isalpha ((unsigned char) c) || c == '_')
                {
                    const auto start = i;

                    while (i < source.size() && (std::isalnum ((unsigned char) source[i]) || source[i] == '_'))
                        ++i;

                    token.kind = Token::identifier;
                    token.text = source.substr (start, i - start);
                }
                else if (std::isdigit ((unsigned char) c)
                         || (c == '.' && i + 1 < source.size() && std::isdigit ((unsigned char) source[i + 1])))
                {
                    // A number may begin with a dot, but only if a digit follows: '.5' is read
                    // here, while a lone '.' ends as an unexpected character.
                    const auto start = i;

                    // Hex has to be tested first: the decimal loop would stop after the 0 and
                    // leave 'xff' to be read as a name.
                    if (source.compare (i, 2, "0x") == 0 || source.compare (i, 2, "0X") == 0)
                    {
                        i += 2;

                        while (i < source.size() && std::isxdigit ((unsigned char) source[i]))
                            ++i;

                        token.kind = Token::integer;
                        token.integerValue = std::stoll (source.substr (start + 2, i - start - 2), nullptr, 16);
                    }
                    else
                    {
                        while (i < source.size() && (std::isdigit ((unsigned char) source[i]) || source[i] == '.'))
                            ++i;

                        const auto text = source.substr (start, i - start);

                        if (i < source.size() && source[i] == 'f')
                            ++i;

                        // The dot decides the kind, and the kind decides the arithmetic later on:
                        // 1 / 2 is 0, but 1 / 2.0 is 0.5.
                        if (text.find ('.') != std::string::npos)
                        {
                            token.kind = Token::real;
                            token.realValue = std::stod (text);
                        }
                        else
                        {
                            token.kind = Token::integer;
                            // Base ten applies even after a leading zero, so 010 is ten and not
                            // eight.
                            token.integerValue = std::stoll (text);
                        }
                    }

                    // The limit is the unsigned 32-bit range and not that of int, so that colours
                    // can be written in full: 0xffff0000 passes, and the parser wraps it to
                    // -65536.
                    if (token.kind == Token::integer && token.integerValue > 0xffffffffLL)
                        throw SyntaxError ("number too large", line);
                }
                else
                {
                    for (const char* symbol : symbols)
                    {
                        if (source.compare (i, std::strlen (symbol), symbol) == 0)
                        {
                            token.kind = Token::symbol;
                            token.text = symbol;
                            i += token.text.size();
                            break;
                        }
                    }

                    if (token.kind != Token::symbol)
                        throw SyntaxError (std::string ("unexpected character '") + c + "'", line);
                }

                tokens.push_back (token);
            }

            // Takes the last line reached, so that an error at the end of the source, such as a
            // missing '}', names a line that exists.
            Token end;
            end.line = line;
            tokens.push_back (end);
            return tokens;
        }

        //==============================================================================
        enum class Builtin
        {
            none,
            min,
            max,
            abs,
            clamp,
            makeARGB,
            clearDisplay,
            fillRect,
            blendRect,
            fillPixel,
            blendPixel,
            drawPressureMap,
            fadePressureMap,
            addPressurePoint,
            sendMessageToHost,
            setHeapByte,
            getHeapByte
        };

        // The parser checks a call against these limits, which is what allows callBuiltin() to
        // index its arguments without looking. Only clearDisplay has a real range, none or one.
        struct BuiltinInfo
        {
            const char* name;
            Builtin id;
            int minArguments, maxArguments;
        };

        const BuiltinInfo builtins[] = {
            { "min", Builtin::min, 2, 2 },
            { "max", Builtin::max, 2, 2 },
            { "abs", Builtin::abs, 1, 1 },
            { "clamp", Builtin::clamp, 3, 3 },
            { "makeARGB", Builtin::makeARGB, 4, 4 },
            { "clearDisplay", Builtin::clearDisplay, 0, 1 },
            { "fillRect", Builtin::fillRect, 5, 5 },
            { "blendRect", Builtin::blendRect, 5, 5 },
            { "fillPixel", Builtin::fillPixel, 3, 3 },
            { "blendPixel", Builtin::blendPixel, 3, 3 },
            { "drawPressureMap", Builtin::drawPressureMap, 0, 0 },
            { "fadePressureMap", Builtin::fadePressureMap, 0, 0 },
            { "addPressurePoint", Builtin::addPressurePoint, 4, 4 },
            { "sendMessageToHost", Builtin::sendMessageToHost, 3, 3 },
            { "setHeapByte", Builtin::setHeapByte, 2, 2 },
            { "getHeapByte", Builtin::getHeapByte, 1, 1 },
        };

        // Null means the name is not built in; the parser then takes the call as one to a function
        // of the program.
        const BuiltinInfo* findBuiltin (const std::string& name)
        {
            for (const auto& b : builtins)
                if (name == b.name)
                    return &b;

            return nullptr;
        }

        // A node of an expression tree, where kind decides which fields count. args holds the
        // operands in source order: target then value for assign, and condition, first choice,
        // second choice for conditional.
        struct Expr
        {
            enum Kind
            {
                literal,
                global,
                local,
                unary,
                binary,
                logicalAnd,
                logicalOr,
                conditional,
                call,
                builtin,
                cast,
                assign,
                increment
            };

            // parsePrimary() relies on this default: for a number, true or false it sets only the
            // value.
            Kind kind = literal;
            // For assign this is the arithmetic to do before storing: '+' for '+=', and empty for
            // a plain '='.
            std::string op;
            Value value;
            int index = 0;             // variable slot, function index
            Type type = Type::intType; // a variable's or a cast's type
            bool isGlobal = false;
            bool prefix = true;
            Builtin builtinId = Builtin::none;
            std::string name; // a called function's name, resolved after parsing
            int line = 0;
            std::vector<std::unique_ptr<Expr>> args;
        };

        // execute() picks from body by position, so the order is fixed by kind: ifElse has the
        // branch and then perhaps the else, whileLoop has its body, and forLoop has the
        // initialiser first and its body second.
        struct Stmt
        {
            enum Kind
            {
                block,
                expression,
                declaration,
                ifElse,
                whileLoop,
                forLoop,
                returnValue,
                breakLoop,
                continueLoop
            };

            Kind kind = block;
            // expr is the condition, the initialiser or the returned value, depending on kind, and
            // may be null: in a for loop that means no condition, in a declaration a start at
            // zero. step is used by for loops alone.
            std::unique_ptr<Expr> expr, step;
            std::vector<std::unique_ptr<Stmt>> body;
            int slot = 0;
            Type type = Type::intType;
        };

        struct Function
        {
            std::string name;
            Type returnType = Type::voidType;
            // Parameter number n is also local slot n, so run() can copy the arguments in by
            // position.
            std::vector<Type> parameters;
            // The most slots in use at one time, parameters included. run() sizes the frame with
            // it.
            int numLocals = 0;
            std::unique_ptr<Stmt> body;
        };
    } // namespace

    //==============================================================================
    juce::int32 LittleFootInterpreter::Value::asInt() const noexcept
    {
        if (! isFloat)
            return i;

        // Only NaN differs from itself. It must be caught here because it would pass through the
        // limits below unchanged, and converting it to an integer is undefined.
        if (! (f == f))
            return 0;

        // Limited first, since converting a number outside the int range is undefined, and limited
        // as a double because a float cannot hold 2147483647 exactly. 3e9 gives 2147483647; 2.9
        // gives 2 and -2.9 gives -2.
        return (juce::int32) juce::jlimit (-2147483648.0, 2147483647.0, (double) f);
    }

    // Holds both what compile() builds and what a run changes. The three vectors for globals run
    // in parallel: an index found in globalNames also fits globalTypes and globals.
    struct LittleFootInterpreter::Program
    {
        std::vector<std::string> globalNames;
        std::vector<Type> globalTypes;
        std::vector<Value> globals;
        std::vector<Function> functions;

        //==============================================================================
        // Parsing.
        struct Parser
        {
            // A recursive descent parser: each parse method starts at tokens[pos] and leaves pos
            // behind what it has read. Nothing is undone on an error, since fail() throws and
            // compile() then discards the unfinished program.
            Parser (Program& p, std::vector<Token> t)
                : program (p),
                  tokens (std::move (t))
            {
            }

            Program& program;
            std::vector<Token> tokens;
            size_t pos = 0;
            // Points into program.functions while a function is parsed. Functions cannot nest, so
            // the vector does not grow, and the pointer stays valid, until the body is complete.
            Function* function = nullptr;
            // The innermost scope is last. Each maps a name to its slot and type, and the first
            // one of a function holds its parameters.
            std::vector<std::map<std::string, std::pair<int, Type>>> scopes;
            // The next free slot. A block gives back its slots when it ends, so blocks that follow
            // one another share them.
            int nextLocal = 0;
            int loopDepth = 0;

            // Past the end this yields the end token again and again, so callers may look ahead
            // freely.
            const Token& peek (size_t ahead = 0) const { return tokens[std::min (pos + ahead, tokens.size() - 1)]; }
            int line() const { return peek().line; }

            // Names the line of the next unread token, which can be below the mistake: a ';'
            // missing at the end of a line is reported where the following statement begins.
            [[noreturn]] void fail (const std::string& message) const { throw SyntaxError (message, line()); }

            bool isSymbol (const char* s, size_t ahead = 0) const
            {
                return peek (ahead).kind == Token::symbol && peek (ahead).text == s;
            }

            // Moves on only if the symbol is there, so it can serve as a test and as the reading
            // step in one.
            bool accept (const char* s)
            {
                if (! isSymbol (s))
                    return false;

                ++pos;
                return true;
            }

            void expect (const char* s)
            {
                if (! accept (s))
                    fail (std::string ("expected '") + s + "'");
            }

            std::string expectIdentifier()
            {
                if (peek().kind != Token::identifier)
                    fail ("expected a name");

                return tokens[pos++].text;
            }

            // Leaves type untouched when the word names no type.
            static bool typeOf (const std::string& word, Type& type)
            {
                if (word == "int")
                    type = Type::intType;
                else if (word == "float")
                    type = Type::floatType;
                else if (word == "bool")
                    type = Type::boolType;
                else if (word == "void")
                    type = Type::voidType;
                else
                    return false;

                return true;
            }

            bool peekType (Type& type) const { return peek().kind == Token::identifier && typeOf (peek().text, type); }

            // The type and the name are read before it is known what they introduce; a '(' after
            // them means a function, anything else a list of globals.
            void parseProgram()
            {
                while (peek().kind != Token::end)
                {
                    Type type;

                    if (! peekType (type))
                        fail ("expected a declaration");

                    ++pos;
                    const auto name = expectIdentifier();

                    if (isSymbol ("("))
                        parseFunction (type, name);
                    else
                        parseGlobals (type, name);
                }
            }

            void declareGlobal (Type type, const std::string& name)
            {
                if (type == Type::voidType)
                    fail ("a variable cannot be void");

                // Only globals are compared, so a global and a function may share a name. Calls
                // and variables are told apart by the '(' that follows.
                for (auto& existing : program.globalNames)
                    if (existing == name)
                        fail ("'" + name + "' is declared twice");

                program.globalNames.push_back (name);
                program.globalTypes.push_back (type);
                // Zero in the declared type, so that a float global is already a float when
                // getGlobal() reads it before any assignment.
                program.globals.push_back (convert (Value::ofInt (0), type));
            }

            // The name is taken by value because the later names of the same declaration replace
            // it. There are no initialisers for globals: 'int a, b;' is read, while 'int a = 1;'
            // fails at the '='.
            void parseGlobals (Type type, std::string name)
            {
                for (;;)
                {
                    declareGlobal (type, name);

                    if (accept (";"))
                        return;

                    expect (",");
                    name = expectIdentifier();
                }
            }

            void parseFunction (Type returnType, const std::string& name)
            {
                for (auto& existing : program.functions)
                    if (existing.name == name)
                        fail ("function '" + name + "' is defined twice");

                // The entry is added before its parameters and body are read, so that
                // declareLocal() can raise its numLocals as it goes.
                program.functions.emplace_back();
                auto& f = program.functions.back();
                f.name = name;
                f.returnType = returnType;
                function = &f;
                // This scope is for the parameters. The braces of the body open another, so a
                // local in the body may reuse a parameter's name.
                scopes.assign (1, {});
                nextLocal = 0;

                expect ("(");

                if (! accept (")"))
                {
                    do
                    {
                        Type type;

                        // void is refused as well, so a function without parameters is written
                        // with '()' and not '(void)'.
                        if (! peekType (type) || type == Type::voidType)
                            fail ("expected a parameter type");

                        ++pos;
                        // Parameters are the first locals to be declared, which gives them slots
                        // 0, 1, 2 and so on in order.
                        declareLocal (expectIdentifier(), type);
                        f.parameters.push_back (type);
                    }
                    while (accept (","));

                    expect (")");
                }

                // Needed because parseStatement() would also accept a single statement without
                // braces.
                if (! isSymbol ("{"))
                    fail ("expected a function body");

                f.body = parseStatement();
                f.numLocals = std::max (f.numLocals, nextLocal);
                function = nullptr;
            }

            // Only the innermost scope is searched for duplicates, so an inner block may hide an
            // outer name. numLocals keeps the peak and not the sum: in a function without
            // parameters, two blocks in a row with two locals each both use slots 0 and 1, and the
            // frame needs two slots.
            int declareLocal (const std::string& name, Type type)
            {
                if (scopes.back().count (name) != 0)
                    fail ("'" + name + "' is declared twice");

                const int slot = nextLocal++;
                scopes.back()[name] = { slot, type };
                function->numLocals = std::max (function->numLocals, nextLocal);
                return slot;
            }

            // The order of the tests decides the meaning: a brace, then a type name, then a
            // keyword, and whatever is left is an expression. A type name in front therefore
            // starts a declaration, never a cast.
            std::unique_ptr<Stmt> parseStatement()
            {
                auto stmt = std::make_unique<Stmt>();
                Type type;

                if (accept ("{"))
                {
                    stmt->kind = Stmt::block;
                    scopes.emplace_back();
                    const int localsBefore = nextLocal;

                    while (! accept ("}"))
                    {
                        if (peek().kind == Token::end)
                            fail ("expected '}'");

                        stmt->body.push_back (parseStatement());
                    }

                    scopes.pop_back();
                    // The slots are free for the next block. No old value shows through, because a
                    // declaration writes its slot each time it is executed.
                    nextLocal = localsBefore;
                    return stmt;
                }

                if (peekType (type))
                {
                    ++pos;
                    return parseDeclaration (type);
                }

                if (peek().kind == Token::identifier)
                {
                    // Refers into the token list, which does not change during parsing, so the
                    // word stays valid after pos has moved on.
                    const auto& word = peek().text;

                    if (word == "if")
                    {
                        ++pos;
                        stmt->kind = Stmt::ifElse;
                        expect ("(");
                        stmt->expr = parseExpression();
                        expect (")");
                        stmt->body.push_back (parseStatement());

                        // The innermost open 'if' gets here first and takes the else: in 'if (a)
                        // if (b) x(); else y();' the call to y() belongs to b.
                        if (peek().kind == Token::identifier && peek().text == "else")
                        {
                            ++pos;
                            stmt->body.push_back (parseStatement());
                        }

                        return stmt;
                    }

                    if (word == "while")
                    {
                        ++pos;
                        stmt->kind = Stmt::whileLoop;
                        expect ("(");
                        stmt->expr = parseExpression();
                        expect (")");
                        ++loopDepth;
                        stmt->body.push_back (parseStatement());
                        --loopDepth;
                        return stmt;
                    }

                    if (word == "for")
                    {
                        ++pos;
                        stmt->kind = Stmt::forLoop;
                        expect ("(");
                        // The loop variable gets a scope of its own: the condition, the step and
                        // the body see it, and it is gone after the loop.
                        scopes.emplace_back();
                        const int localsBefore = nextLocal;

                        if (peekType (type))
                        {
                            ++pos;
                            stmt->body.push_back (parseDeclaration (type));
                        }
                        else
                        {
                            // An empty initialiser still becomes a statement, so that body[1] is
                            // the loop's body in either case.
                            auto init = std::make_unique<Stmt>();
                            init->kind = Stmt::expression;

                            if (! isSymbol (";"))
                                init->expr = parseExpression();

                            expect (";");
                            stmt->body.push_back (std::move (init));
                        }

                        // Left null if there is none, which execute() treats as a condition that
                        // holds.
                        if (! isSymbol (";"))
                            stmt->expr = parseExpression();

                        expect (";");

                        if (! isSymbol (")"))
                            stmt->step = parseExpression();

                        expect (")");
                        ++loopDepth;
                        stmt->body.push_back (parseStatement());
                        --loopDepth;
                        scopes.pop_back();
                        nextLocal = localsBefore;
                        return stmt;
                    }

                    if (word == "return")
                    {
                        ++pos;
                        stmt->kind = Stmt::returnValue;

                        if (! isSymbol (";"))
                            stmt->expr = parseExpression();

                        // Compares two facts, whether a value was given and whether one is
                        // required, and fails when they differ. It looks at return statements
                        // only; if a function ends without reaching one, run() supplies a zero.
                        if ((stmt->expr != nullptr) != (function->returnType != Type::voidType))
                            fail (stmt->expr != nullptr ? "a void function returns no value"
                                                        : "this function must return a value");

                        expect (";");
                        return stmt;
                    }

                    if (word == "break" || word == "continue")
                    {
                        // Functions cannot begin inside a loop, so the depth is 0 at the start of
                        // each. A break or continue that reaches execute() thus has a loop around
                        // it to handle it.
                        if (loopDepth == 0)
                            fail ("'" + word + "' outside a loop");

                        stmt->kind = word == "break" ? Stmt::breakLoop : Stmt::continueLoop;
                        ++pos;
                        expect (";");
                        return stmt;
                    }
                }

                stmt->kind = Stmt::expression;
                stmt->expr = parseExpression();
                expect (";");
                return stmt;
            }

            // Locals: "int a = 1, b;" becomes one statement per name.
            std::unique_ptr<Stmt> parseDeclaration (Type type)
            {
                if (type == Type::voidType)
                    fail ("a variable cannot be void");

                auto list = std::make_unique<Stmt>();
                // Only a container: unlike a block in braces it opened no scope, so the names land
                // in the surrounding scope and stay visible after the declaration.
                list->kind = Stmt::block;

                do
                {
                    const auto name = expectIdentifier();
                    auto decl = std::make_unique<Stmt>();
                    decl->kind = Stmt::declaration;
                    decl->type = type;

                    // Visible from its initialiser's end on.
                    std::unique_ptr<Expr> initialiser;

                    // The language has no comma operator, so the initialiser ends at a comma and
                    // the loop can go on with the next name.
                    if (accept ("="))
                        initialiser = parseAssignment();

                    decl->slot = declareLocal (name, type);
                    decl->expr = std::move (initialiser);
                    list->body.push_back (std::move (decl));
                }
                while (accept (","));

                expect (";");
                return list;
            }

            std::unique_ptr<Expr> parseExpression() { return parseAssignment(); }

            // Parentheses leave no node of their own in the tree, so '(a) = 1' is accepted like 'a
            // = 1'.
            bool isAssignable (const Expr& e) const { return e.kind == Expr::global || e.kind == Expr::local; }

            // Reads a whole conditional expression first and only then looks for an assignment
            // operator. The right side calls this method again, so 'a = b = 3' stores 3 in b and
            // then in a. 'a + b = 3' fails, since the left side is a binary node by then.
            std::unique_ptr<Expr> parseAssignment()
            {
                auto left = parseConditional();
                static const char* const operators[] = { "=",  "+=", "-=", "*=",  "/=", "%=",
                                                         "&=", "|=", "^=", "<<=", ">>=" };

                for (const char* op : operators)
                {
                    if (isSymbol (op))
                    {
                        if (! isAssignable (*left))
                            fail ("cannot assign to this");

                        ++pos;
                        auto e = std::make_unique<Expr>();
                        e->kind = Expr::assign;
                        // Cuts off the final '=': '<<=' leaves '<<', and '=' leaves an empty
                        // string, which evaluate() takes as a store without arithmetic.
                        e->op = std::string (op).substr (0, std::strlen (op) - 1);
                        e->line = left->line;
                        e->args.push_back (std::move (left));
                        e->args.push_back (parseAssignment());
                        return e;
                    }
                }

                return left;
            }

            std::unique_ptr<Expr> parseConditional()
            {
                auto condition = parseBinary (0);

                if (! accept ("?"))
                    return condition;

                auto e = std::make_unique<Expr>();
                e->kind = Expr::conditional;
                e->args.push_back (std::move (condition));
                e->args.push_back (parseAssignment());
                expect (":");
                // Recursing here groups chains to the right: 'a ? b : c ? d : e' means 'a ? b : (c
                // ? d : e)'. An assignment in this last part needs parentheses.
                e->args.push_back (parseConditional());
                return e;
            }

            // A higher number binds tighter. Symbols that join no two operands, such as ')' or
            // '=', give -1 and so end the expression. As in C, '==' binds tighter than '&': 'a & 1
            // == 0' means 'a & (1 == 0)'.
            static int precedenceOf (const std::string& op)
            {
                static const std::pair<const char*, int> table[] = { { "||", 1 }, { "&&", 2 }, { "|", 3 },  { "^", 4 },
                                                                     { "&", 5 },  { "==", 6 }, { "!=", 6 }, { "<", 7 },
                                                                     { "<=", 7 }, { ">", 7 },  { ">=", 7 }, { "<<", 8 },
                                                                     { ">>", 8 }, { "+", 9 },  { "-", 9 },  { "*", 10 },
                                                                     { "/", 10 }, { "%", 10 } };

                for (const auto& entry : table)
                    if (op == entry.first)
                        return entry.second;

                return -1;
            }

            // Precedence climbing: takes operators that bind tighter than the given minimum and
            // leaves the others to its caller. For '1 + 2 * 3' it starts at 0 and takes '+' (9);
            // parseBinary (9) then reads '2 * 3' as the right side, because 10 is above 9.
            std::unique_ptr<Expr> parseBinary (int minimumPrecedence)
            {
                auto left = parseUnary();

                for (;;)
                {
                    if (peek().kind != Token::symbol)
                        return left;

                    const auto op = peek().text;
                    const int precedence = precedenceOf (op);

                    // Equal precedence stops as well, which groups to the left: in '8 - 3 - 2' the
                    // call that reads the right side returns at the second '-', so the result is
                    // (8 - 3) - 2 = 3.
                    if (precedence < 0 || precedence <= minimumPrecedence)
                        return left;

                    ++pos;
                    auto e = std::make_unique<Expr>();
                    e->kind = op == "&&" ? Expr::logicalAnd : op == "||" ? Expr::logicalOr : Expr::binary;
                    e->op = op;
                    e->args.push_back (std::move (left));
                    e->args.push_back (parseBinary (precedence));
                    left = std::move (e);
                }
            }

            // Handles the signs, then the prefix operators, then a primary with a possible
            // postfix. The tokeniser has already read '--' as one symbol, so '--a' decrements
            // while '- -a' negates twice.
            std::unique_ptr<Expr> parseUnary()
            {
                for (const char* op : { "-", "!", "~", "+" })
                {
                    if (accept (op))
                    {
                        auto e = std::make_unique<Expr>();
                        e->kind = Expr::unary;
                        e->op = op;
                        // Takes only a unary operand, so a sign binds tighter than any binary
                        // operator: '-a * b' is '(-a) * b'.
                        e->args.push_back (parseUnary());
                        return e;
                    }
                }

                for (const char* op : { "++", "--" })
                {
                    if (accept (op))
                    {
                        auto target = parseUnary();

                        if (! isAssignable (*target))
                            fail (std::string ("cannot apply '") + op + "' to this");

                        auto e = std::make_unique<Expr>();
                        e->kind = Expr::increment;
                        e->op = op;
                        e->prefix = true;
                        e->args.push_back (std::move (target));
                        return e;
                    }
                }

                auto e = parsePrimary();

                for (const char* op : { "++", "--" })
                {
                    // After something that cannot be assigned to, the symbol stays unread and the
                    // caller stumbles over it, so '5++;' fails for want of a ';'.
                    if (isSymbol (op) && isAssignable (*e))
                    {
                        ++pos;
                        auto post = std::make_unique<Expr>();
                        post->kind = Expr::increment;
                        post->op = op;
                        post->prefix = false;
                        post->args.push_back (std::move (e));
                        return post;
                    }
                }

                return e;
            }

            // A name is tried as true or false, then as a type, then as a call and last as a
            // variable. This order means that true, false and the type names can never refer to a
            // variable in an expression.
            std::unique_ptr<Expr> parsePrimary()
            {
                auto e = std::make_unique<Expr>();
                e->line = line();
                const auto& token = peek();

                if (token.kind == Token::integer)
                {
                    // Wrapping lets the smallest int be written: in '-2147483648' the literal
                    // becomes -2147483648, and negating that in evaluate() wraps around to the
                    // same number.
                    e->value = Value::ofInt (wrap (token.integerValue));
                    ++pos;
                    return e;
                }

                if (token.kind == Token::real)
                {
                    e->value = Value::ofFloat ((float) token.realValue);
                    ++pos;
                    return e;
                }

                if (accept ("("))
                {
                    auto inner = parseExpression();
                    expect (")");
                    return inner;
                }

                if (token.kind != Token::identifier)
                    fail ("expected a value");

                const auto name = token.text;
                ++pos;

                if (name == "true" || name == "false")
                {
                    e->value = Value::ofInt (name == "true" ? 1 : 0);
                    return e;
                }

                Type castType;

                // A cast is written like a call, 'float (x)'. The C form '(float) x' fails,
                // because a '(' is expected right after the type name.
                if (typeOf (name, castType))
                {
                    if (castType == Type::voidType)
                        fail ("cannot cast to void");

                    e->kind = Expr::cast;
                    e->type = castType;
                    expect ("(");
                    e->args.push_back (parseExpression());
                    expect (")");
                    return e;
                }

                if (accept ("("))
                {
                    if (! accept (")"))
                    {
                        do
                            e->args.push_back (parseExpression());
                        while (accept (","));

                        expect (")");
                    }

                    // Built-in names are looked up first and so win over a function of the program
                    // with the same name. Their argument count can be checked on the spot, while a
                    // function of the program may not have been read yet.
                    if (const auto* info = findBuiltin (name))
                    {
                        if ((int) e->args.size() < info->minArguments || (int) e->args.size() > info->maxArguments)
                            fail ("wrong number of arguments to '" + name + "'");

                        e->kind = Expr::builtin;
                        e->builtinId = info->id;
                        return e;
                    }

                    e->kind = Expr::call;
                    e->name = name;
                    return e;
                }

                // Searched from the innermost scope outwards, and before the globals, so the
                // nearest declaration wins.
                for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
                {
                    const auto found = scope->find (name);

                    if (found != scope->end())
                    {
                        e->kind = Expr::local;
                        e->index = found->second.first;
                        e->type = found->second.second;
                        return e;
                    }
                }

                // Holds the globals read so far, so a global has to be declared above the function
                // that uses it.
                for (size_t g = 0; g < program.globalNames.size(); ++g)
                {
                    if (program.globalNames[g] == name)
                    {
                        e->kind = Expr::global;
                        e->index = (int) g;
                        e->type = program.globalTypes[g];
                        return e;
                    }
                }

                fail ("unknown name '" + name + "'");
            }
        };

        // Calls may name functions defined further down; they are found once
        // the whole program is read.
        void resolveCalls (Expr& e)
        {
            if (e.kind == Expr::call)
            {
                // 0 is a valid function index, so -1 has to stand for not found.
                e.index = -1;

                for (size_t f = 0; f < functions.size(); ++f)
                    if (functions[f].name == e.name)
                        e.index = (int) f;

                // Uses the line parsePrimary() stored in the node, since the parser has long
                // reached the end of the source.
                if (e.index < 0)
                    throw SyntaxError ("unknown function '" + e.name + "'", e.line);

                // run() looks up one parameter type per argument, so the counts have to agree
                // before anything runs.
                if (functions[(size_t) e.index].parameters.size() != e.args.size())
                    throw SyntaxError ("wrong number of arguments to '" + e.name + "'", e.line);
            }

            // Visits the operands of any kind of node, not just of calls, because a call can sit
            // anywhere in an expression, as in 'a + f (g (1))'.
            for (auto& arg : e.args)
                resolveCalls (*arg);
        }

        void resolveCalls (Stmt& s)
        {
            for (auto* e : { s.expr.get(), s.step.get() })
                if (e != nullptr)
                    resolveCalls (*e);

            for (auto& child : s.body)
                resolveCalls (*child);
        }

        //==============================================================================
        // Running.
        enum class Flow
        {
            // Tells how a statement ended. A block hands anything but normal upwards at once,
            // loops absorb broke and continued, and returned travels up to run().
            normal,
            returned,
            broke,
            continued
        };

        // One for each active call, so a function that calls itself gets fresh locals every time.
        struct Frame
        {
            std::vector<Value> locals;
            Value result;
        };

        Host* host = nullptr;
        // Both counters belong to one call from the host and are set back by call().
        int depth = 0;
        long long steps = 0;

        void count()
        {
            if (++steps > maxStepsPerCall)
                throw RunError ("the program ran too long");
        }

        // Runs one function in a new frame. Both ways in, call() and a call in the program, have
        // already compared the argument count with the parameters, so indexing f.parameters below
        // stays in range.
        Value run (int functionIndex, const std::vector<Value>& arguments)
        {
            // Checked before anything is set up: the function the host called counts as 1, 64
            // levels run, and the 65th throws.
            if (++depth > maxCallDepth)
                throw RunError ("calls nested too deep");

            const auto& f = functions[(size_t) functionIndex];
            Frame frame;
            frame.locals.resize ((size_t) std::max (f.numLocals, (int) arguments.size()));

            // Arguments take on the parameter's type: 2.7 passed to an int parameter arrives as 2.
            for (size_t a = 0; a < arguments.size(); ++a)
                frame.locals[a] = convert (arguments[a], f.parameters[a]);

            // What the caller gets if no return statement with a value is reached: zero in the
            // return type, or an int 0 for void.
            frame.result = convert (Value::ofInt (0), f.returnType);
            execute (*f.body, frame);
            // Skipped when a RunError passes through. That does no harm because call() starts each
            // run from 0.
            --depth;
            return frame.result;
        }

        Flow execute (const Stmt& s, Frame& frame)
        {
            count();

            switch (s.kind)
            {
                case Stmt::block:
                    for (auto& child : s.body)
                    {
                        const auto flow = execute (*child, frame);

                        // Leaves out the rest of the block and lets the enclosing loop or function
                        // decide what happens next.
                        if (flow != Flow::normal)
                            return flow;
                    }
                    return Flow::normal;

                case Stmt::expression:
                    // Null stands for the empty initialiser of a for loop.
                    if (s.expr != nullptr)
                        evaluate (*s.expr, frame);
                    return Flow::normal;

                case Stmt::declaration:
                    // Without an initialiser the slot is set to zero each time the declaration is
                    // executed, so a variable declared in a loop body starts anew on every turn.
                    frame.locals[(size_t) s.slot] =
                        convert (s.expr != nullptr ? evaluate (*s.expr, frame) : Value::ofInt (0), s.type);
                    return Flow::normal;

                case Stmt::ifElse:
                    if (isTrue (evaluate (*s.expr, frame)))
                        return execute (*s.body[0], frame);
                    return s.body.size() > 1 ? execute (*s.body[1], frame) : Flow::normal;

                case Stmt::whileLoop:
                    while (isTrue (evaluate (*s.expr, frame)))
                    {
                        // continued needs no test of its own: the body has ended early, and the
                        // loop goes on with its condition as after a normal end.
                        const auto flow = execute (*s.body[0], frame);

                        if (flow == Flow::returned)
                            return flow;

                        if (flow == Flow::broke)
                            break;
                    }
                    return Flow::normal;

                case Stmt::forLoop:
                    // The flow can be ignored, since an initialiser is a declaration or an
                    // expression and both end normally.
                    execute (*s.body[0], frame);

                    while (s.expr == nullptr || isTrue (evaluate (*s.expr, frame)))
                    {
                        const auto flow = execute (*s.body[1], frame);

                        if (flow == Flow::returned)
                            return flow;

                        if (flow == Flow::broke)
                            break;

                        // Also reached after a continue, so the loop variable still advances;
                        // skipping it there would repeat the same turn.
                        if (s.step != nullptr)
                            evaluate (*s.step, frame);

                        count();
                    }
                    return Flow::normal;

                case Stmt::returnValue:
                    if (s.expr != nullptr)
                        frame.result = evaluate (*s.expr, frame);
                    return Flow::returned;

                case Stmt::breakLoop:
                    return Flow::broke;

                case Stmt::continueLoop:
                    return Flow::continued;
            }

            return Flow::normal;
        }

        // The target must be a global or local node, which the parser's isAssignable() ensures for
        // stores. The reference stays valid while other expressions run, because neither vector
        // changes its size during a run.
        Value& slotOf (const Expr& target, Frame& frame)
        {
            return target.kind == Expr::global ? globals[(size_t) target.index] : frame.locals[(size_t) target.index];
        }

        // One float operand makes + - * / and % work in float; otherwise they work in int.
        // Comparisons give an int 0 or 1. The bit operators and shifts turn both sides into ints
        // whatever they were: 5.9 & 3 is 5 & 3 = 1.
        static Value arithmetic (const std::string& op, const Value& a, const Value& b)
        {
            if (op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=")
            {
                bool r;

                if (a.isFloat || b.isFloat)
                {
                    const auto x = a.asFloat(), y = b.asFloat();
                    r = op == "=="   ? x == y
                        : op == "!=" ? x != y
                        : op == "<"  ? x < y
                        : op == "<=" ? x <= y
                        : op == ">"  ? x > y
                                     : x >= y;
                }
                else
                {
                    const auto x = a.i, y = b.i;
                    r = op == "=="   ? x == y
                        : op == "!=" ? x != y
                        : op == "<"  ? x < y
                        : op == "<=" ? x <= y
                        : op == ">"  ? x > y
                                     : x >= y;
                }

                return Value::ofInt (r ? 1 : 0);
            }

            if ((a.isFloat || b.isFloat) && (op == "+" || op == "-" || op == "*" || op == "/" || op == "%"))
            {
                const auto x = a.asFloat(), y = b.asFloat();

                if (op == "+")
                    return Value::ofFloat (x + y);
                if (op == "-")
                    return Value::ofFloat (x - y);
                if (op == "*")
                    return Value::ofFloat (x * y);
                // A zero divisor gives 0 and not infinity or NaN, and the remainder below does the
                // same. That remainder takes the sign of the left side: -5.5 % 2 is -1.5.
                if (op == "/")
                    return Value::ofFloat (y != 0.0f ? x / y : 0.0f);

                return Value::ofFloat (y != 0.0f ? std::fmod (x, y) : 0.0f);
            }

            // 64 bits hold any sum or product of two 32-bit numbers, so wrap() alone decides the
            // overflow. They also make -2147483648 / -1 defined: 2147483648, which wraps to
            // -2147483648.
            const long long x = a.asInt(), y = b.asInt();

            if (op == "+")
                return Value::ofInt (wrap (x + y));
            if (op == "-")
                return Value::ofInt (wrap (x - y));
            if (op == "*")
                return Value::ofInt (wrap (x * y));
            // The test avoids an undefined division; the result is 0 instead. Otherwise division
            // cuts towards zero, so -7 / 2 is -3 and -7 % 2 is -1.
            if (op == "/")
                return Value::ofInt (y != 0 ? wrap (x / y) : 0);
            if (op == "%")
                return Value::ofInt (y != 0 ? wrap (x % y) : 0);
            if (op == "&")
                return Value::ofInt (wrap (x & y));
            if (op == "|")
                return Value::ofInt (wrap (x | y));
            if (op == "^")
                return Value::ofInt (wrap (x ^ y));
            // Only the low five bits of the count are used, since shifting by 32 or more is
            // undefined: 1 << 33 is 1 << 1 = 2. The shift is done unsigned, and wrap() brings back
            // the sign: 1 << 31 is -2147483648.
            if (op == "<<")
                return Value::ofInt (wrap ((long long) ((juce::uint32) x << (y & 31))));
            // Shifted as a signed number, so the sign is kept: -8 >> 1 is -4.
            if (op == ">>")
                return Value::ofInt ((juce::int32) x >> (y & 31));

            throw RunError ("unknown operator " + op);
        }

        // Evaluates a node's operands by calling itself and then combines them. The logical
        // operators and the conditional are the exception: they evaluate only the operands they
        // need, so side effects in the others do not happen.
        Value evaluate (const Expr& e, Frame& frame)
        {
            count();

            switch (e.kind)
            {
                case Expr::literal:
                    return e.value;

                case Expr::global:
                case Expr::local:
                    // Returns a copy, so a later change leaves an operand that was already read
                    // alone: with a at 1, 'a + ++a' is 1 + 2 = 3.
                    return slotOf (e, frame);

                case Expr::unary:
                {
                    const auto v = evaluate (*e.args[0], frame);

                    // Negated in 64 bits, because the smallest int has no positive counterpart; it
                    // wraps back to itself.
                    if (e.op == "-")
                        return v.isFloat ? Value::ofFloat (-v.f) : Value::ofInt (wrap (-(long long) v.i));
                    if (e.op == "!")
                        return Value::ofInt (isTrue (v) ? 0 : 1);
                    if (e.op == "~")
                        return Value::ofInt (~v.asInt());

                    return v;
                }

                case Expr::binary:
                {
                    // Left before right, whatever order C++ gives arguments.
                    const auto left = evaluate (*e.args[0], frame);
                    return arithmetic (e.op, left, evaluate (*e.args[1], frame));
                }

                case Expr::logicalAnd:
                    // Relies on the short circuit of C++: in 'i < 4 && f (i)' the function is not
                    // called once i is 4. The result is 0 or 1, not the value of an operand.
                    return Value::ofInt (
                        isTrue (evaluate (*e.args[0], frame)) && isTrue (evaluate (*e.args[1], frame)) ? 1 : 0);

                case Expr::logicalOr:
                    return Value::ofInt (
                        isTrue (evaluate (*e.args[0], frame)) || isTrue (evaluate (*e.args[1], frame)) ? 1 : 0);

                case Expr::conditional:
                    return isTrue (evaluate (*e.args[0], frame)) ? evaluate (*e.args[1], frame)
                                                                 : evaluate (*e.args[2], frame);

                case Expr::cast:
                    return convert (evaluate (*e.args[0], frame), e.type);

                case Expr::assign:
                {
                    const auto& target = *e.args[0];
                    // The right side comes first and the target is read afterwards, so a compound
                    // assignment sees what the right side did to it. If a is 1 and f() sets a to 5
                    // and returns 2, 'a += f()' makes a 7.
                    auto value = evaluate (*e.args[1], frame);

                    if (! e.op.empty())
                        value = arithmetic (e.op, slotOf (target, frame), value);

                    auto& slot = slotOf (target, frame);
                    // The result of the assignment is what was stored, not what was computed: with
                    // an int a, 'b = a = 2.9' puts 2 into b.
                    slot = convert (value, target.type);
                    return slot;
                }

                case Expr::increment:
                {
                    const auto& target = *e.args[0];
                    auto& slot = slotOf (target, frame);
                    const auto before = slot;
                    // The int 1 fits both kinds: a float operand turns the addition into float, so
                    // 1.5 becomes 2.5. The old value is copied beforehand because the postfix form
                    // has to return it.
                    slot = convert (arithmetic (e.op == "++" ? "+" : "-", before, Value::ofInt (1)), target.type);
                    return e.prefix ? slot : before;
                }

                case Expr::call:
                {
                    std::vector<Value> arguments;

                    // Evaluated from left to right in the caller's frame, before run() creates the
                    // one for the called function.
                    for (auto& arg : e.args)
                        arguments.push_back (evaluate (*arg, frame));

                    return run (e.index, arguments);
                }

                case Expr::builtin:
                    return callBuiltin (e, frame);
            }

            return Value::ofInt (0);
        }

        // Unlike arguments to the program's own functions, these are not converted to a declared
        // type; each case converts them as it needs. host is set by then, because expressions are
        // evaluated only inside call().
        Value callBuiltin (const Expr& e, Frame& frame)
        {
            std::vector<Value> a;

            for (auto& arg : e.args)
                a.push_back (evaluate (*arg, frame));

            // Reads the bits of the int as unsigned, so a colour comes through unchanged: -65536
            // is 0xffff0000 again.
            auto colour = [&a] (size_t i) { return (juce::uint32) a[i].asInt(); };
            auto integer = [&a] (size_t i) { return (int) a[i].asInt(); };

            switch (e.builtinId)
            {
                case Builtin::min:
                    // The chosen argument keeps its own type, so min (2, 1.5) is the float 1.5. If
                    // both are equal, the first is returned, here and in max.
                    return arithmetic ("<", a[1], a[0]).i != 0 ? a[1] : a[0];
                case Builtin::max:
                    return arithmetic (">", a[1], a[0]).i != 0 ? a[1] : a[0];
                case Builtin::abs:
                    // Computed in 64 bits for the sake of -2147483648, whose absolute value does
                    // not fit an int and wraps back to -2147483648.
                    return a[0].isFloat ? Value::ofFloat (std::abs (a[0].f))
                                        : Value::ofInt (wrap (std::llabs ((long long) a[0].i)));
                // Takes the lower limit, the upper limit and then the value: clamp (0, 255, 300)
                // is 255. The upper limit is applied last and wins if the two are crossed: clamp
                // (10, 5, 7) first becomes 10 and then 5.
                case Builtin::clamp:
                {
                    auto v = a[2];

                    if (arithmetic ("<", v, a[0]).i != 0)
                        v = a[0];

                    if (arithmetic (">", v, a[1]).i != 0)
                        v = a[1];

                    return v;
                }
                case Builtin::makeARGB:
                {
                    juce::uint32 argb = 0;

                    // Each channel is limited to 0..255 so that it cannot spill into its
                    // neighbour, then pushed in from the right. For 255, 255, 0, 0 argb goes 0xff,
                    // 0xffff, 0xffff00, 0xffff0000, which the program sees as -65536.
                    for (size_t i = 0; i < 4; ++i)
                        argb = (argb << 8) | (juce::uint32) juce::jlimit (0, 255, integer (i));

                    return Value::ofInt ((juce::int32) argb);
                }
                case Builtin::clearDisplay:
                    // Without an argument the display is cleared to opaque black.
                    host->clearDisplay (a.empty() ? 0xff000000u : colour (0));
                    break;
                case Builtin::fillRect:
                    host->fillRect (colour (0), integer (1), integer (2), integer (3), integer (4));
                    break;
                case Builtin::blendRect:
                    host->blendRect (colour (0), integer (1), integer (2), integer (3), integer (4));
                    break;
                case Builtin::fillPixel:
                    // The host has no call for a single pixel here; a rectangle of one by one does
                    // the job, for blending too.
                    host->fillRect (colour (0), integer (1), integer (2), 1, 1);
                    break;
                case Builtin::blendPixel:
                    host->blendRect (colour (0), integer (1), integer (2), 1, 1);
                    break;
                case Builtin::drawPressureMap:
                    host->drawPressureMap();
                    break;
                case Builtin::fadePressureMap:
                    host->fadePressureMap();
                    break;
                case Builtin::addPressurePoint:
                    host->addPressurePoint (colour (0), a[1].asFloat(), a[2].asFloat(), a[3].asFloat());
                    break;
                case Builtin::sendMessageToHost:
                    host->sendMessageToHost (integer (0), integer (1), integer (2));
                    break;
                case Builtin::setHeapByte:
                    host->setHeapByte (integer (0), integer (1));
                    break;
                case Builtin::getHeapByte:
                    // The one request to the host that brings back a value; the others end in the
                    // int 0 below.
                    return Value::ofInt (host->getHeapByte (integer (0)));
                case Builtin::none:
                    break;
            }

            return Value::ofInt (0);
        }
    };

    //==============================================================================
    LittleFootInterpreter::LittleFootInterpreter() = default;
    LittleFootInterpreter::~LittleFootInterpreter() = default;

    // The old program is dropped before the new source is read. After a failure there is none, so
    // call() returns false, and the globals are gone in either case.
    juce::Result LittleFootInterpreter::compile (const juce::String& source)
    {
        program.reset();
        // Built on the side and moved into place at the very end, so that an unfinished program
        // can never be run.
        auto compiled = std::make_unique<Program>();

        try
        {
            Program::Parser parser (*compiled, tokenise (source.toStdString()));
            parser.parseProgram();

            // Has to wait until parsing is over, when the list of functions is complete and their
            // indices are final.
            for (auto& f : compiled->functions)
                compiled->resolveCalls (*f.body);
        }
        catch (const SyntaxError& error)
        {
            return juce::Result::fail ("line " + juce::String (error.line) + ": " + error.what());
        }

        program = std::move (compiled);
        return juce::Result::ok();
    }

    // Finds functions the source defines, not built-ins, and false also covers having no program.
    bool LittleFootInterpreter::hasFunction (const juce::String& name) const
    {
        if (program == nullptr)
            return false;

        for (auto& f : program->functions)
            if (name == f.name.c_str())
                return true;

        return false;
    }

    // False if there is no program, no such function, a different number of arguments, or a run
    // that was cut short. The function's own result is dropped; a host learns of results through
    // the built-ins or through getGlobal().
    bool LittleFootInterpreter::call (const juce::String& name, std::initializer_list<Value> arguments, Host& host)
    {
        if (program == nullptr)
            return false;

        for (size_t f = 0; f < program->functions.size(); ++f)
        {
            if (name != program->functions[f].name.c_str())
                continue;

            // Function names are unique within a program, so there is no point in looking further.
            if (program->functions[f].parameters.size() != arguments.size())
                return false;

            program->host = &host;
            // Gives each call its full limits, and clears what a run that ended in an exception
            // left behind in depth.
            program->depth = 0;
            program->steps = 0;

            try
            {
                program->run ((int) f, std::vector<Value> (arguments));
            }
            catch (const RunError&)
            {
                // Nothing is rolled back: globals written before the stop keep their new values,
                // and the program can be called again.
                return false;
            }

            return true;
        }

        return false;
    }

    // An unknown name or a missing program gives an int 0, which looks the same as an int global
    // that is 0.
    LittleFootInterpreter::Value LittleFootInterpreter::getGlobal (const juce::String& name) const
    {
        if (program != nullptr)
            for (size_t g = 0; g < program->globalNames.size(); ++g)
                if (name == program->globalNames[g].c_str())
                    return program->globals[g];

        return Value::ofInt (0);
    }
} // namespace blocks
