#pragma once

class ConnectionFailure;
class DisplayWait;
class HelpManager;
class Identity;
class InterfaceTexts;
class LanguagePair;
class Navigator;
class PhrasePlayer;
class PurchaseManager;
class StyleSheet;

namespace Tesk
{
class ProxyApp;
}

/** What the content manager and its parts (CourseFiles, Translations, ModuleSelection) reach
    outside themselves. The application owns every one of them, and they outlive the manager; it
    hands these references to the manager's constructor, which hands each part the ones it uses.
    It holds nothing else; each object's own header says which thread may call it. */
struct ContentParts
{
    /** The data folder, the settings and list files, the local pages, the message box, the server
        link and the tab buttons. */
    Tesk::ProxyApp& frame;
    LanguagePair& pair;
    /** Rewritten in the learning language's colours when a change of pair moves it. */
    StyleSheet& styleSheet;
    /** Loaded again when a change moves the native language. */
    InterfaceTexts& interfaceTexts;
    /** Sent with every server request. */
    Identity& identity;
    /** What a request that finds no server tells the user. */
    ConnectionFailure& connectionFailure;
    /** The home page after a module or topic change. */
    Navigator& navigator;
    /** Shown while the course files download, closed before a box. */
    DisplayWait& displayWait;
    /** The FAQ and topic help texts of the pair and module. */
    HelpManager& helpManager;
    /** The catalogues the server sends and the start-up load reads. */
    PurchaseManager& purchaseManager;
    /** Its sentences belong to the module that was practised. */
    PhrasePlayer& phrasePlayer;
};
