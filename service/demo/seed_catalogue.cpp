/*
 * Holds the demo shop's catalogue as constexpr arrays fixed at compile time: twelve categories
 * with their brand lists, 135 items (20 of them bulk, priced per kilogram, such as 10990 for Queso
 * gauda), four variant groups, three archived items, and pools of twenty first and twenty last
 * names. Categories reach their brand arrays through spans, while items, variant groups and
 * archived items name their category only by its exact text. The six accessors at the end hand
 * each array out as a read-only span over static storage. Every price in the file is a whole
 * number of pesos ending in 90.
 */
#include "demo/seed_catalogue.hpp"

#include <array>

namespace quelmora::service::demo {

namespace {

using namespace std::string_view_literals;

// Each brand list is its own namespace-scope array because CategoryData stores only a span to it,
// and a span over a temporary list would dangle. The sv suffix makes CTAD deduce
// std::array<std::string_view, N>, which converts to the span<const std::string_view> that
// CategoryData holds.
constexpr std::array kGroceryBrands{"Don Aurelio"sv, "La Campiña"sv, "Buen Almacén"sv};
constexpr std::array kDrinkBrands{"Cordillera"sv, "Valle Sur"sv, "Andina Fresca"sv};
constexpr std::array kDairyBrands{"Los Alerces"sv, "Praderas del Sur"sv, "Campo Lindo"sv};
constexpr std::array kCleaningBrands{"Brillo"sv, "Hogar Limpio"sv, "Espuma"sv};
// Bakery and deli have one brand each; a one-element array is still needed so their CategoryData
// has something for its span to point at.
constexpr std::array kBakeryBrands{"Horno del Barrio"sv};
constexpr std::array kDeliBrands{"Sabores del Sur"sv};
// Brand counts vary from one to three per category; the arrays need not share a size because
// CategoryData sees each one only as a span.
constexpr std::array kSweetBrands{"Dulce Valle"sv, "Confitería Austral"sv, "Golosa"sv};
constexpr std::array kHygieneBrands{"Cuidado Natural"sv, "Frescura"sv};
constexpr std::array kPetBrands{"Compañero"sv, "Patitas"sv};
constexpr std::array kStationeryBrands{"Escolar"sv, "Trazo"sv};
constexpr std::array kHardwareBrands{"Maestro"sv, "Obra Fina"sv};
// Produce also keeps a one-element list, so the brands span of every category in kCategories has
// at least one entry.
constexpr std::array kProduceBrands{""sv};

// Twelve categories, spelled exactly, accents included, as the category field of the entries in
// kItems, kVariantGroups and kArchivedItems, since that text is the only link between them. Each
// SKU prefix is the first three letters of the name, uppercased and without accents (Lácteos gives
// LAC), and all twelve are distinct. The third field is tracks_stock, and Panadería is the only
// category that sets it false.
constexpr std::array kCategories{
    CategoryData{"Abarrotes", "ABA", true, kGroceryBrands},
    CategoryData{"Bebidas", "BEB", true, kDrinkBrands},
    CategoryData{"Lácteos", "LAC", true, kDairyBrands},
    CategoryData{"Limpieza", "LIM", true, kCleaningBrands},
    // Bread is baked through the day: counting it would only produce noise.
    CategoryData{"Panadería", "PAN", false, kBakeryBrands},
    CategoryData{"Fiambrería", "FIA", true, kDeliBrands},
    CategoryData{"Confites", "CON", true, kSweetBrands},
    CategoryData{"Higiene personal", "HIG", true, kHygieneBrands},
    CategoryData{"Mascotas", "MAS", true, kPetBrands},
    CategoryData{"Librería", "LIB", true, kStationeryBrands},
    CategoryData{"Ferretería", "FER", true, kHardwareBrands},
    CategoryData{"Frutas y verduras", "FRU", true, kProduceBrands},
};

// Unit items are named "{name} {brand}"; sizes are part of the name.
constexpr std::array kItems{
    ItemData{"Abarrotes", "Arroz grado 1 1 kg", 1590, false},
    ItemData{"Abarrotes", "Fideos espagueti 400 g", 890, false},
    ItemData{"Abarrotes", "Aceite vegetal 1 L", 2490, false},
    ItemData{"Abarrotes", "Azúcar granulada 1 kg", 1290, false},
    ItemData{"Abarrotes", "Harina sin polvos 1 kg", 1190, false},
    ItemData{"Abarrotes", "Sal fina 1 kg", 490, false},
    ItemData{"Abarrotes", "Atún lomitos en aceite 160 g", 1790, false},
    ItemData{"Abarrotes", "Salsa de tomate 200 g", 590, false},
    ItemData{"Abarrotes", "Té negro 100 bolsitas", 2290, false},
    ItemData{"Abarrotes", "Café instantáneo 170 g", 4990, false},
    ItemData{"Abarrotes", "Porotos a granel", 2990, true},
    ItemData{"Abarrotes", "Lentejas a granel", 2490, true},
    ItemData{"Abarrotes", "Garbanzos a granel", 3290, true},

    ItemData{"Bebidas", "Agua mineral sin gas 1,6 L", 890, false},
    ItemData{"Bebidas", "Agua mineral con gas 1,6 L", 890, false},
    ItemData{"Bebidas", "Bebida cola 3 L", 2990, false},
    ItemData{"Bebidas", "Bebida naranja 1,5 L", 1790, false},
    ItemData{"Bebidas", "Jugo de durazno 1 L", 1290, false},
    ItemData{"Bebidas", "Néctar de piña 1 L", 1290, false},
    ItemData{"Bebidas", "Bebida energética 473 ml", 1690, false},
    ItemData{"Bebidas", "Cerveza lager 470 ml", 1290, false},
    ItemData{"Bebidas", "Agua tónica 1,5 L", 1590, false},
    ItemData{"Bebidas", "Té helado limón 1,5 L", 1490, false},
    ItemData{"Bebidas", "Jugo en polvo naranja 35 g", 290, false},

    ItemData{"Lácteos", "Leche entera 1 L", 1190, false},
    ItemData{"Lácteos", "Leche descremada 1 L", 1190, false},
    ItemData{"Lácteos", "Yogur batido frutilla 125 g", 390, false},
    ItemData{"Lácteos", "Yogur natural 1 kg", 2490, false},
    ItemData{"Lácteos", "Mantequilla con sal 250 g", 2790, false},
    ItemData{"Lácteos", "Queso crema 200 g", 1990, false},
    ItemData{"Lácteos", "Leche cultivada 1 L", 1590, false},
    ItemData{"Lácteos", "Crema de leche 200 ml", 1290, false},
    ItemData{"Lácteos", "Manjar 400 g", 1890, false},
    ItemData{"Lácteos", "Quesillo 400 g", 2990, false},
    ItemData{"Lácteos", "Postre de leche chocolate 110 g", 490, false},

    ItemData{"Limpieza", "Detergente líquido 3 L", 6990, false},
    ItemData{"Limpieza", "Lavalozas 750 ml", 1490, false},
    ItemData{"Limpieza", "Cloro 1 L", 990, false},
    ItemData{"Limpieza", "Limpiador multiuso 900 ml", 1990, false},
    ItemData{"Limpieza", "Suavizante 1 L", 2490, false},
    ItemData{"Limpieza", "Esponja doble uso 3 un", 990, false},
    ItemData{"Limpieza", "Bolsas de basura 50 un", 1990, false},
    ItemData{"Limpieza", "Toalla de papel 2 rollos", 2190, false},
    ItemData{"Limpieza", "Paño multiuso 5 un", 1490, false},
    ItemData{"Limpieza", "Desinfectante en aerosol 360 ml", 3990, false},

    ItemData{"Panadería", "Pan de molde blanco 750 g", 2490, false},
    ItemData{"Panadería", "Pan de molde integral 750 g", 2690, false},
    ItemData{"Panadería", "Pan pita 6 un", 1590, false},
    ItemData{"Panadería", "Queque de vainilla", 1990, false},
    ItemData{"Panadería", "Kuchen de manzana porción", 1490, false},
    ItemData{"Panadería", "Empanada de pino", 1990, false},
    ItemData{"Panadería", "Berlín", 690, false},
    ItemData{"Panadería", "Sopaipillas 10 un", 1490, false},
    ItemData{"Panadería", "Tostadas 150 g", 1390, false},
    ItemData{"Panadería", "Galletas de avena 300 g", 1990, false},
    ItemData{"Panadería", "Alfajor de manjar", 590, false},
    ItemData{"Panadería", "Hallulla", 2390, true},
    ItemData{"Panadería", "Marraqueta", 2390, true},

    ItemData{"Fiambrería", "Vienesas 20 un", 2490, false},
    ItemData{"Fiambrería", "Paté de ternera 125 g", 890, false},
    ItemData{"Fiambrería", "Longaniza 500 g", 3490, false},
    ItemData{"Fiambrería", "Chorizo parrillero 500 g", 3990, false},
    ItemData{"Fiambrería", "Salchichas de pavo 10 un", 1990, false},
    ItemData{"Fiambrería", "Jamón pierna", 8990, true},
    ItemData{"Fiambrería", "Jamón acaramelado", 9990, true},
    ItemData{"Fiambrería", "Queso gauda", 10990, true},
    ItemData{"Fiambrería", "Queso mantecoso", 9990, true},
    ItemData{"Fiambrería", "Salame", 12990, true},
    ItemData{"Fiambrería", "Mortadela", 5990, true},
    ItemData{"Fiambrería", "Pechuga de pavo", 11990, true},

    ItemData{"Confites", "Chocolate de leche 100 g", 1290, false},
    ItemData{"Confites", "Chocolate amargo 70% 100 g", 1690, false},
    ItemData{"Confites", "Gomitas surtidas 100 g", 790, false},
    ItemData{"Confites", "Caramelos de menta 150 g", 890, false},
    ItemData{"Confites", "Chicle menta 10 un", 390, false},
    ItemData{"Confites", "Galletas bañadas 120 g", 790, false},
    ItemData{"Confites", "Barra de cereal 25 g", 390, false},
    ItemData{"Confites", "Bombones 150 g", 3490, false},
    ItemData{"Confites", "Masticables frutales 30 g", 290, false},
    ItemData{"Confites", "Papas fritas 150 g", 1590, false},
    ItemData{"Confites", "Maní salado 100 g", 990, false},

    ItemData{"Higiene personal", "Shampoo 400 ml", 2990, false},
    ItemData{"Higiene personal", "Acondicionador 400 ml", 2990, false},
    ItemData{"Higiene personal", "Jabón de tocador 3 un", 1490, false},
    ItemData{"Higiene personal", "Pasta dental 90 g", 1290, false},
    ItemData{"Higiene personal", "Desodorante en aerosol 150 ml", 2590, false},
    ItemData{"Higiene personal", "Papel higiénico 12 rollos", 5990, false},
    ItemData{"Higiene personal", "Toallas húmedas 80 un", 1990, false},
    ItemData{"Higiene personal", "Crema corporal 400 ml", 3490, false},
    ItemData{"Higiene personal", "Máquina de afeitar 3 un", 2490, false},
    ItemData{"Higiene personal", "Pañales talla G 40 un", 11990, false},

    ItemData{"Mascotas", "Alimento perro adulto 3 kg", 8990, false},
    ItemData{"Mascotas", "Alimento perro cachorro 3 kg", 9990, false},
    ItemData{"Mascotas", "Alimento gato adulto 1,5 kg", 5990, false},
    ItemData{"Mascotas", "Snack dental perro 7 un", 2490, false},
    ItemData{"Mascotas", "Arena sanitaria 4 kg", 4490, false},
    ItemData{"Mascotas", "Alimento húmedo gato 85 g", 690, false},
    ItemData{"Mascotas", "Shampoo para mascotas 500 ml", 3990, false},
    ItemData{"Mascotas", "Juguete mordedor", 2990, false},

    ItemData{"Librería", "Lápiz pasta azul", 390, false},
    ItemData{"Librería", "Lápiz grafito HB", 290, false},
    ItemData{"Librería", "Goma de borrar", 290, false},
    ItemData{"Librería", "Sacapuntas", 490, false},
    ItemData{"Librería", "Regla 30 cm", 690, false},
    ItemData{"Librería", "Pegamento en barra 21 g", 990, false},
    ItemData{"Librería", "Cinta adhesiva", 990, false},
    ItemData{"Librería", "Block de dibujo 99 1/8", 1490, false},
    ItemData{"Librería", "Lápices de colores 12 un", 2490, false},
    ItemData{"Librería", "Carpeta con acoclip", 790, false},
    ItemData{"Librería", "Tijera escolar", 1290, false},

    ItemData{"Ferretería", "Ampolleta LED 9 W", 1990, false},
    ItemData{"Ferretería", "Cinta aisladora", 690, false},
    ItemData{"Ferretería", "Pilas AA 4 un", 2490, false},
    ItemData{"Ferretería", "Pilas AAA 4 un", 2490, false},
    ItemData{"Ferretería", "Alargador 3 tomas", 4990, false},
    ItemData{"Ferretería", "Clavos 2 pulgadas 500 g", 1990, false},
    ItemData{"Ferretería", "Tornillos para madera 100 un", 2490, false},
    ItemData{"Ferretería", "Silicona transparente 280 ml", 3490, false},
    ItemData{"Ferretería", "Huincha de medir 5 m", 3990, false},
    ItemData{"Ferretería", "Candado 40 mm", 5490, false},
    ItemData{"Ferretería", "Destornillador de paleta", 1990, false},

    ItemData{"Frutas y verduras", "Lechuga escarola", 990, false},
    ItemData{"Frutas y verduras", "Cilantro atado", 590, false},
    ItemData{"Frutas y verduras", "Choclo", 490, false},
    ItemData{"Frutas y verduras", "Apio", 1290, false},
    ItemData{"Frutas y verduras", "Pimentón rojo", 690, false},
    ItemData{"Frutas y verduras", "Huevos de color 12 un", 3490, false},
    ItemData{"Frutas y verduras", "Manzana roja", 1490, true},
    ItemData{"Frutas y verduras", "Plátano", 1290, true},
    ItemData{"Frutas y verduras", "Tomate", 1990, true},
    ItemData{"Frutas y verduras", "Papa", 990, true},
    ItemData{"Frutas y verduras", "Cebolla", 1190, true},
    ItemData{"Frutas y verduras", "Palta hass", 4990, true},
    ItemData{"Frutas y verduras", "Limón", 1990, true},
    ItemData{"Frutas y verduras", "Naranja", 1290, true},
};

// Value lists for the variant groups below. Gloves and collars hold the same three sizes but in
// separate arrays, so either list can change without touching the other.
constexpr std::array kGloveSizes{"S"sv, "M"sv, "L"sv};
constexpr std::array kBrushFirmness{"Suave"sv, "Medio"sv, "Duro"sv};
constexpr std::array kCollarSizes{"S"sv, "M"sv, "L"sv};
// Notebooks are the only group with four values, so the groups hold 3 + 3 + 3 + 4 = 13 values in
// all.
constexpr std::array kNotebookColours{"Azul"sv, "Rojo"sv, "Verde"sv, "Negro"sv};

// Each group is one named product that varies in a single attribute (Talla, Dureza or Color) and
// carries one reference_price for the whole group. This data has no price per value, so Cuaderno
// universitario has 1990 and nothing else for all four colours. The categories named here all
// track stock.
constexpr std::array kVariantGroups{
    VariantGroupData{"Limpieza", "Guantes de látex", "Talla", 1990, kGloveSizes},
    VariantGroupData{"Higiene personal", "Cepillo dental", "Dureza", 1490, kBrushFirmness},
    VariantGroupData{"Mascotas", "Collar para perro", "Talla", 4990, kCollarSizes},
    VariantGroupData{"Librería", "Cuaderno universitario 100 hojas", "Color", 1990, kNotebookColours},
};

// Three archived entries, one each in Abarrotes, Bebidas and Limpieza. All are unit items with
// bulk false, and none of their names appears in kItems, so an archived product never shares its
// name with an active one.
constexpr std::array kArchivedItems{
    ItemData{"Abarrotes", "Galletas de agua 210 g", 890, false},
    ItemData{"Bebidas", "Bebida lima limón retornable 2 L", 1490, false},
    ItemData{"Limpieza", "Jabón en barra para ropa", 790, false},
};

// Twenty first names, an array of std::string_view over string literals, so the views stay valid
// for the whole program.
constexpr std::array kFirstNames{
    "Javiera"sv, "Matías"sv, "Constanza"sv, "Benjamín"sv, "Valentina"sv, "Sebastián"sv, "Catalina"sv, "Diego"sv,
    "Francisca"sv, "Tomás"sv, "Fernanda"sv, "Vicente"sv, "Antonia"sv, "Joaquín"sv, "Isidora"sv, "Cristóbal"sv,
    "Paula"sv, "Ignacio"sv, "Camila"sv, "Felipe"sv,
};

// Twenty last names, matching the twenty first names. Together the two pools give 400 distinct
// first-and-last pairs.
constexpr std::array kLastNames{
    "González"sv, "Muñoz"sv, "Rojas"sv, "Díaz"sv, "Pérez"sv, "Soto"sv, "Contreras"sv, "Silva"sv,
    "Martínez"sv, "Sepúlveda"sv, "Morales"sv, "Rodríguez"sv, "López"sv, "Fuentes"sv, "Hernández"sv, "Torres"sv,
    "Araya"sv, "Flores"sv, "Espinoza"sv, "Valenzuela"sv,
};

}  // namespace

// Each accessor lets its std::array convert implicitly to a std::span of const elements. The span
// points into the static array instead of copying it, stays valid for the life of the program, and
// gives callers no way to change the catalogue.
std::span<const CategoryData> categories() { return kCategories; }
std::span<const ItemData> items() { return kItems; }
// The variant groups come through a span separate from items(), because their shape (an attribute
// plus a list of values) differs from ItemData.
std::span<const VariantGroupData> variant_groups() { return kVariantGroups; }
// Archived entries use the same ItemData type but come from their own array and span, so a caller
// that walks items() never meets a deactivated product.
std::span<const ItemData> archived_items() { return kArchivedItems; }
// The name pools come back as spans of string_view, and their size is fixed at twenty each by the
// arrays above.
std::span<const std::string_view> first_names() { return kFirstNames; }
std::span<const std::string_view> last_names() { return kLastNames; }

}  // namespace quelmora::service::demo
