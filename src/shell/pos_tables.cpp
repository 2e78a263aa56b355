/*
 * Defines the fixed catalogue of table components and the lookups over it. Build assembles every
 * TableDefinition once, and PosTables caches that result for the life of the program. FindTable
 * and ComponentFileName search the catalogue by component name without regard to case. FindPosLink
 * and LinkOfComponent translate between tabla_actual numbers and component names through a small
 * constant table that holds only links 1 to 3. Each pointer returned refers into static storage,
 * so it stays valid.
 */
#include "shell/pos_tables.h"

#include "platform/paths.h"

namespace rotu::shell {
namespace {

// The push_back order is the order PosTables reports and FindTable searches. The names are
// distinct, so a search never depends on that order.
std::vector<TableDefinition> Build() {
  // Each entry has four comma-separated parts. The list is used only when datos_a.dbf is missing
  // and has to be created.
  const std::vector<std::string> article_fields = {
      "codigo, N, 6, 0",      "r_codigo, C, 6, 0",   "referencia, C, 13, 0", "ref_secun, C, 13, 0",
      "descripcio, C, 80, 0", "familia, N, 3, 0",    "d_fam, C, 50, 0",      "iva, N, 1, 0",
      "costo_eu, N, 9, 2",    "costoi_eu, N, 9, 2",  "pvp_eu, N, 9, 2",      "pvp0_eu, N, 9, 2",
      "pvp1_eu, N, 9, 2",     "pvp2_eu, N, 9, 2",    "pvp3_eu, N, 9, 2",     "pvp4_eu, N, 9, 2",
      "pvp5_eu, N, 9, 2",     "pvpn1_eu, N, 9, 2",   "pvpn2_eu, N, 9, 2",    "pvpn3_eu, N, 9, 2",
      "pvpn4_eu, N, 9, 2",    "pvpn5_eu, N, 9, 2",   "stock_m, N, 7, 2",     "existencia, N, 8, 2",
      "stock_i, N, 8, 2",     "proveedor, N, 6, 0",  "proveedor1, N, 6, 0",  "proveedor2, N, 6, 0",
      "ult_c, D, 10, 0",      "ult_v, D, 10, 0",     "talla, C, 7, 0",       "color, C, 15, 0",
      "medida, C, 1, 0",      "tara, N, 8, 3",       "etiqueta, C, 30, 0",   "foto, C, 50, 0",
      "notas, M, 10, 0",      "of_inicio, D, 10, 0", "of_final, D, 10, 0",   "of_pvp, N, 9, 2",
      "of_pvpi, N, 9, 2",     "tipo, C, 2, 0",       "comision, N, 2, 0",    "ct_1, N, 9, 2",
      "ct_1i, N, 9, 2",       "ct_2, N, 9, 2",       "ct_2i, N, 9, 2",       "ct_3, N, 9, 2",
      "ct_3i, N, 9, 2",       "act_stock, C, 1, 0",  "diseno, C, 2, 0"};
  // Shared by TB_CLIENTES and TB_REPORTES_CLI, so a created label work table has the same fields
  // as the POS table it copies.
  const std::vector<std::string> customer_fields = {
      "codigo, N, 6, 0",     "nombre, C, 50, 0",     "dpto, C, 50, 0",      "domicilio, C, 50, 0",
      "telefono, N, 9, 0",   "fax, N, 9, 0",         "localidad, C, 50, 0", "codpostal, N, 5, 0",
      "provincia, C, 50, 0", "f_pago, N, 3, 0",      "tarifa, N, 1, 0",     "nif, C, 13, 0",
      "dto, N, 2, 0",        "ult_compra, D, 10, 0", "recargo, C, 1, 0",    "excento, C, 1, 0",
      "banco, C, 23, 0",     "ruta, C, 8, 0",        "ruta_1, L, 1, 0",     "ruta_2, L, 1, 0",
      "ruta_3, L, 1, 0",     "ruta_4, L, 1, 0",      "ruta_5, L, 1, 0",     "ruta_6, L, 1, 0",
      "ruta_7, L, 1, 0",     "notas, M, 10, 0"};
  // Likewise shared by TB_PROVEEDORES and TB_REPORTES_PRV.
  const std::vector<std::string> supplier_fields = {
      "codigo, N, 6, 0",     "nombre, C, 50, 0", "dpto, C, 50, 0",      "domicilio, C, 50, 0",
      "telefono, N, 9, 0",   "fax, N, 9, 0",     "localidad, C, 50, 0", "codpostal, N, 5, 0",
      "provincia, C, 50, 0", "f_pago, N, 3, 0",  "nif, C, 13, 0",       "ult_compra, D, 10, 0",
      "notas, M, 10, 0"};
  // Five tags, each followed by its empty FOR line. The fifth tag's key expression joins familia
  // and descripcio.
  const std::vector<std::string> article_tags = {"DATOS_A1,F,F,codigo",
                                                 "",
                                                 "DATOS_A2,F,F,descripcio",
                                                 "",
                                                 "DATOS_A3,F,F,familia",
                                                 "",
                                                 "DATOS_A4,F,F,referencia",
                                                 "",
                                                 "DATOS_A5,F,F,str(familia) + descripcio",
                                                 ""};
  // The same five tags in upper case, used by TB_REPORTES_ART. That table's field list is its own:
  // descripcio is 50 wide, and it adds the uds_c_ and uds_v_ columns.
  const std::vector<std::string> article_label_tags = {"DATOS_A1,F,F,CODIGO",
                                                       "",
                                                       "DATOS_A2,F,F,DESCRIPCIO",
                                                       "",
                                                       "DATOS_A3,F,F,FAMILIA",
                                                       "",
                                                       "DATOS_A4,F,F,REFERENCIA",
                                                       "",
                                                       "DATOS_A5,F,F,STR(FAMILIA)+DESCRIPCIO",
                                                       ""};
  // Two tags with empty FOR lines. customer_tags serves TB_CLIENTES and TB_REPORTES_CLI, and
  // supplier_tags is the supplier equivalent.
  const std::vector<std::string> customer_tags = {"DATOS_C1,F,F,codigo", "", "DATOS_C2,F,F,nombre",
                                                  ""};
  const std::vector<std::string> supplier_tags = {"DATOS_P1,F,F,codigo", "", "DATOS_P2,F,F,nombre",
                                                  ""};

  std::vector<TableDefinition> tables;
  // The aggregate order is component, file, fields, index_list, auto_fix_rec_count, show_progress,
  // work_source, stale_base, copy_target. An empty work_source makes this a POS table, not a work
  // table.
  tables.push_back(
      {"TB_ARTICULOS", "datos_a.dbf", article_fields, article_tags, true, false, "", "", ""});
  // Unlike the articles, codigo is a character field here. The first tag keys on
  // CODIGO+REFERENCIA. This table sets show_progress and leaves auto_fix_rec_count off.
  tables.push_back(
      {"TB_REFERENCIAS",
       "datos_R.dbf",
       {"codigo, C, 6, 0", "referencia, C, 13, 0", "descripcio, C, 80, 0", "familia, C, 50, 0",
        "talla, C, 7, 0", "color, C, 15, 0"},
       {"DATOS_1,F,F,CODIGO+REFERENCIA", "", "DATOS_2,F,F,REFERENCIA", "", "DATOS_3,F,F,DESCRIPCIO",
        "", "DATOS_4,F,F,CODIGO", "", "DATOS_5,F,F,FAMILIA", ""},
       false,
       true,
       "",
       "",
       ""});
  tables.push_back(
      {"TB_CLIENTES", "datos_c.dbf", customer_fields, customer_tags, true, false, "", "", ""});
  tables.push_back(
      {"TB_PROVEEDORES", "datos_p.dbf", supplier_fields, supplier_tags, true, false, "", "", ""});
  // A work table copying TB_ARTICULOS. stale_base "repor_ART" differs in case from copy_target
  // "repor_art", so the deletion and the copy are given separate names.
  tables.push_back({"TB_REPORTES_ART",
                    "repor_art.dbf",
                    {"codigo, N, 6, 0",      "r_codigo, C, 6, 0",   "referencia, C, 13, 0",
                     "descripcio, C, 50, 0", "familia, N, 3, 0",    "iva, N, 1, 0",
                     "costo_eu, N, 9, 2",    "costoi_eu, N, 9, 2",  "pvp_eu, N, 9, 2",
                     "pvp0_eu, N, 9, 2",     "pvp1_eu, N, 9, 2",    "pvp2_eu, N, 9, 2",
                     "pvp3_eu, N, 9, 2",     "pvp4_eu, N, 9, 2",    "pvp5_eu, N, 9, 2",
                     "pvpn1_eu, N, 9, 2",    "pvpn2_eu, N, 9, 2",   "pvpn3_eu, N, 9, 2",
                     "pvpn4_eu, N, 9, 2",    "pvpn5_eu, N, 9, 2",   "stock_m, N, 7, 2",
                     "existencia, N, 8, 2",  "stock_i, N, 8, 2",    "proveedor, N, 6, 0",
                     "proveedor1, N, 6, 0",  "proveedor2, N, 6, 0", "ult_c, D, 10, 0",
                     "ult_v, D, 10, 0",      "talla, C, 7, 0",      "color, C, 15, 0",
                     "uds_c_01, N, 8, 2",    "uds_c_02, N, 8, 0",   "uds_c_03, N, 8, 0",
                     "uds_c_04, N, 8, 0",    "uds_c_05, N, 8, 0",   "uds_c_06, N, 8, 0",
                     "uds_c_07, N, 8, 0",    "uds_c_08, N, 8, 0",   "uds_c_09, N, 8, 0",
                     "uds_c_10, N, 8, 0",    "uds_c_11, N, 8, 0",   "uds_c_12, N, 8, 0",
                     "uds_v_01, N, 8, 0",    "uds_v_02, N, 8, 0",   "uds_v_03, N, 8, 0",
                     "uds_v_04, N, 8, 0",    "uds_v_05, N, 8, 0",   "uds_v_06, N, 8, 0",
                     "uds_v_07, N, 8, 0",    "uds_v_08, N, 8, 0",   "uds_v_09, N, 8, 0",
                     "uds_v_10, N, 8, 0",    "uds_v_11, N, 8, 0",   "uds_v_12, N, 8, 0",
                     "medida, C, 1, 0",      "tara, N, 8, 3",       "etiqueta, C, 30, 0",
                     "foto, C, 50, 0",       "notas, M, 10, 0",     "of_inicio, D, 10, 0",
                     "of_final, D, 10, 0",   "of_pvp, N, 9, 2",     "of_pvpi, N, 9, 2",
                     "tipo, C, 1, 0",        "comision, N, 2, 0"},
                    article_label_tags,
                    false,
                    false,
                    "TB_ARTICULOS",
                    "repor_ART",
                    "repor_art"});
  // The two label work tables of the customers and suppliers keep auto_fix_rec_count on, as their
  // sources do.
  tables.push_back({"TB_REPORTES_CLI", "repor_cli.dbf", customer_fields, customer_tags, true, false,
                    "TB_CLIENTES", "repor_cli", "repor_cli"});
  tables.push_back({"TB_REPORTES_PRV", "repor_prv.dbf", supplier_fields, supplier_tags, true, false,
                    "TB_PROVEEDORES", "repor_PRV", "repor_prv"});
  // Empty file, fields and tags. ComponentFileName returns "" for it, and its name comes from the
  // configuration.
  tables.push_back({"FICHERO_INDEPENDIENTE", "", {}, {}, false, true, "", "", ""});
  return tables;
}

}  // namespace

const std::vector<TableDefinition>& PosTables() {
  // A function-local static is built on first call only, and that initialisation is thread-safe in
  // C++11 and later.
  static const std::vector<TableDefinition> tables = Build();
  return tables;
}

const TableDefinition* FindTable(std::string_view component) {
  for (const TableDefinition& table : PosTables()) {
    // "tb_clientes" finds TB_CLIENTES.
    if (platform::EqualsIgnoreCase(table.component, component)) return &table;
  }
  return nullptr;
}

std::string ComponentFileName(std::string_view component) {
  const TableDefinition* table = FindTable(component);
  // The independent file and unknown names both give "", so callers cannot tell them apart by the
  // result.
  return table == nullptr ? std::string() : table->file;
}

const PosLink* FindPosLink(int tabla_actual) {
  // Holds only links 1 to 3, so 0 and 4 to 11 fall through to nullptr.
  static constexpr PosLink kLinks[] = {{kLinkArticles, kArticles, kArticleLabels},
                                       {kLinkCustomers, kCustomers, kCustomerLabels},
                                       {kLinkSuppliers, kSuppliers, kSupplierLabels}};
  for (const PosLink& link : kLinks) {
    if (link.link == tabla_actual) return &link;
  }
  return nullptr;
}

int LinkOfComponent(std::string_view component) {
  for (int link = kLinkArticles; link <= kLinkSuppliers; ++link) {
    // FindPosLink cannot return null for 1 to 3. Only the POS table names match: "tb_proveedores"
    // gives 3, but "TB_REPORTES_ART" gives 0.
    if (platform::EqualsIgnoreCase(FindPosLink(link)->table, component)) return link;
  }
  return platform::EqualsIgnoreCase(kIndependentFile, component) ? kLinkFirstIndependent
                                                                 : kLinkNone;
}

}  // namespace rotu::shell
