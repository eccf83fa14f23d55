// Reading and writing a catalogue-shaped XML file of about 2 MB with Tesk::XML, against
// juce::XmlDocument / juce::XmlElement on the same file in the same run.

#include "core/xml/XML.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace
{

// Builds a catalogue tree in memory, writes it once to a temporary file, and times two XML
// libraries reading that file and writing it back. The file belongs to one shared object, made on
// the first request and removed again when the program ends. The read benchmarks parse it anew in
// each iteration, while the write benchmarks parse it once before timing and then write the tree
// repeatedly to a second file. All four work out their throughput from the size of the first file,
// so their figures compare directly.
Tesk::String Text(const char* utf8)
{
    return Tesk::String(utf8);
}

Tesk::String Number(int n)
{
    return Tesk::String() << n;
}

// Grades, levels, modules and topics shaped like a language pair's catalogue.
void BuildCatalogue(Tesk::XMLTag* top)
{
    Tesk::XMLTag* combo = top->AddChild(Text("Combo"));
    combo->AddAttribute(Text("learning"), Text("Spanish"));
    combo->AddAttribute(Text("native"), Text("English"));
    Tesk::XMLTag* grades = combo->AddChild(Text("Grades"));
    for (int g = 1; g <= 3; ++g)
    {
        Tesk::XMLTag* grade = grades->AddChild(Text("Grade"));
        grade->AddAttribute(Text("gradenumber"), Number(g));
        Tesk::XMLTag* levels = grade->AddChild(Text("Levels"));
        for (int l = 1; l <= 19; ++l)
        {
            Tesk::XMLTag* level = levels->AddChild(Text("Level"));
            level->AddAttribute(Text("levelnumber"), Number(l));
            level->AddChild(Text("learningtitle"), Text("Nivel ") << l << L" del grado " << g);
            level->AddChild(Text("learningdescription"), Text("Frases para hablar de la vida diaria, nivel ")
                                                             << l);
            level->AddChild(Text("nativetitle"), Text("Level ") << l << L" of grade " << g);
            level->AddChild(Text("nativedescription"), Text("Phrases to talk about everyday life, level ")
                                                           << l);
            Tesk::XMLTag* modules = level->AddChild(Text("Modules"));
            // Three grades of 19 levels with 40 modules each give 2,280 modules, and four topics
            // in each make 9,120 topics; these counts set the size of the file.
            for (int m = 1; m <= 40; ++m)
            {
                // Unique across the whole tree, because l * 1000 + m reaches at most 19040 and so
                // stays below the 20000 step between grades. Grade 2, level 3, module 5 gives
                // 20000 + 3000 + 5 = 23005.
                int number = (g - 1) * 20000 + l * 1000 + m;
                Tesk::XMLTag* module = modules->AddChild(Text("Module"));
                module->AddAttribute(Text("modulenumber"), Number(number));
                module->AddAttribute(Text("moduleversion"), Number(m % 3));
                // The literal is split after \xb3 because a hex escape takes in every hex digit
                // that follows, and the d of "dulo" is one.
                module->AddChild(Text("learningtitle"), Text("M\xc3\xb3"
                                                             "dulo ")
                                                            << number);
                module->AddChild(Text("learningdescription"), Text("Los colores, los n\xc3\xba"
                                                                   "meros y la familia"));
                module->AddChild(Text("nativetitle"), Text("Module ") << number);
                module->AddChild(Text("nativedescription"), Text("Colours, numbers and the family"));
                Tesk::XMLTag* topics = module->AddChild(Text("Topics"));
                for (int t = 1; t <= 4; ++t)
                {
                    Tesk::XMLTag* topic = topics->AddChild(Text("Topic"));
                    topic->AddAttribute(Text("topicnumber"), Number(t));
                    topic->AddChild(Text("learningtitle"), Text("Tema ") << t);
                    topic->AddChild(Text("nativetitle"), Text("Topic ") << t);
                }
            }
        }
    }
}

struct Catalogue
{
    Catalogue()
    {
        Tesk::XML document(Text("Spanish_English"));
        BuildCatalogue(document.top);
        // A null result means success. An error object has to be deleted here, and the early
        // return then leaves size at 0.
        if (Tesk::ErrorInfo* error = document.Write(Path(input)))
        {
            delete error;
            return;
        }
        size = input.getSize();
        ready = size > 0;
    }
    ~Catalogue()
    {
        input.deleteFile();
        output.deleteFile();
    }

    static Tesk::String Path(const juce::File& file)
    {
        return Tesk::String(file.getFullPathName().toRawUTF8());
    }

    // Choosing a name not yet in use keeps files already in the temporary folder from being
    // overwritten. This member must stay declared before output, whose initialiser reads it.
    juce::File input = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getNonexistentChildFile("velnora-bench-catalogue", ".xml", false);
    juce::File output = input.getSiblingFile(input.getFileNameWithoutExtension() + "-out.xml");
    juce::int64 size = 0;
    bool ready = false;
};

const Catalogue& TheCatalogue()
{
    // Built on the first call only. The benchmarks call this before their loops, so generating the
    // file is never timed, however often the library reruns a function to settle its iteration
    // count.
    static Catalogue catalogue;
    return catalogue;
}

// Takes ownership of error and returns true when the benchmark has to stop. The caller must then
// leave its loop itself, since SkipWithError does not end a range-based one.
bool Skip(benchmark::State& state, Tesk::ErrorInfo* error)
{
    if (error == nullptr)
        return false;
    state.SkipWithError(error->GetMessage().ToStdString().c_str());
    delete error;
    return true;
}

void TeskXMLRead(benchmark::State& state)
{
    const Catalogue& catalogue = TheCatalogue();
    const Tesk::String path = Catalogue::Path(catalogue.input);
    for (auto _ : state)
    {
        // A new document for each iteration, so the time covers building the tree and taking it
        // apart; the juce benchmark does the same with its unique_ptr.
        Tesk::XML document;
        if (Skip(state, document.Read(path)))
            break;
        benchmark::DoNotOptimize(document.top->children.GetCount());
    }
    state.SetBytesProcessed(state.iterations() * catalogue.size);
}

void JuceXmlDocumentRead(benchmark::State& state)
{
    const Catalogue& catalogue = TheCatalogue();
    for (auto _ : state)
    {
        std::unique_ptr<juce::XmlElement> element = juce::XmlDocument::parse(catalogue.input);
        if (element == nullptr)
        {
            state.SkipWithError("juce::XmlDocument could not parse the catalogue");
            break;
        }
        benchmark::DoNotOptimize(element->getNumChildElements());
    }
    state.SetBytesProcessed(state.iterations() * catalogue.size);
}

void TeskXMLWrite(benchmark::State& state)
{
    const Catalogue& catalogue = TheCatalogue();
    Tesk::XML document;
    if (Skip(state, document.Read(Catalogue::Path(catalogue.input))))
        return;
    // Writing to a separate file leaves the input intact for the benchmarks that read it.
    const Tesk::String path = Catalogue::Path(catalogue.output);
    for (auto _ : state)
        if (Skip(state, document.Write(path)))
            break;
    state.SetBytesProcessed(state.iterations() * catalogue.size);
}

void JuceXmlElementWrite(benchmark::State& state)
{
    const Catalogue& catalogue = TheCatalogue();
    std::unique_ptr<juce::XmlElement> element = juce::XmlDocument::parse(catalogue.input);
    if (element == nullptr)
    {
        state.SkipWithError("juce::XmlDocument could not parse the catalogue");
        return;
    }
    for (auto _ : state)
        if (!element->writeTo(catalogue.output))
        {
            state.SkipWithError("juce::XmlElement could not write the catalogue");
            break;
        }
    // Counts the input's size rather than the bytes juce wrote, so both writers are measured
    // against the same amount.
    state.SetBytesProcessed(state.iterations() * catalogue.size);
}

} // namespace

BENCHMARK(TeskXMLRead)->Unit(benchmark::kMillisecond);
BENCHMARK(JuceXmlDocumentRead)->Unit(benchmark::kMillisecond);
BENCHMARK(TeskXMLWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(JuceXmlElementWrite)->Unit(benchmark::kMillisecond);
