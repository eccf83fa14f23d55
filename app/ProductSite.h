#pragma once

/** The product's web site, as the foot of every generated page names it; the pages shipped in
    Resources/Web stand for it, so that an address of it opens there. A constant: any thread. */
struct ProductSite
{
    static constexpr const wchar_t* address = L"www.velnora.example";
};
