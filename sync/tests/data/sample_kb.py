# A small knowledge base for the stand-in server (stand_in_server.py --data sample_kb.py):
# one user, five tags for paging, and one document with an attachment.
{
    "users": [
        {"email": "demo@example.com", "password": "demo", "token": "token-demo", "kb_guid": "kb-demo",
         "displayname": "Demo", "language": "en"},
    ],
    "tag_groups": [
        {"tag_group_guid": "g1", "tag_group_name": "Places", "tag_group_description": "",
         "dt_info_modified": {"datetime": "20091205T14:03:09"}, "version": 1},
    ],
    "tags": [
        {"tag_guid": "t1", "tag_group_guid": "g1", "tag_name": "Home", "tag_description": "",
         "dt_info_modified": {"datetime": "20091205T14:03:09"}, "version": 1},
        {"tag_guid": "t2", "tag_group_guid": "g1", "tag_name": "Work", "tag_description": "",
         "dt_info_modified": {"datetime": "20091205T14:03:10"}, "version": 2},
        {"tag_guid": "t3", "tag_group_guid": "", "tag_name": "Travel & <Leisure>", "tag_description": " lead",
         "dt_info_modified": "2009-12-05 14:03:11", "version": 3},
        {"tag_guid": "t4", "tag_group_guid": "", "tag_name": "中文", "tag_description": "",
         "dt_info_modified": {"datetime": "20091205T14:03:12"}, "version": 4},
        {"tag_guid": "t5", "tag_group_guid": "", "tag_name": "Later", "tag_description": "",
         "dt_info_modified": {"datetime": "20091205T14:03:13"}, "version": 5},
    ],
    "styles": [
        {"style_guid": "s1", "style_name": "Red", "style_description": "", "style_textcolor": "FF0000",
         "style_backcolor": "FFFFFF", "style_text_bold": True, "style_flagindex": 1,
         "dt_info_modified": {"datetime": "20091205T14:03:09"}, "version": 1},
    ],
    "deleted": [
        {"deleted_guid": "old-doc", "guid_type": "document", "dt_deleted": {"datetime": "20091205T14:03:09"},
         "version": 1},
    ],
    "documents": [
        {"document_guid": "d1", "document_title": "Welcome", "document_category": "/My Notes/",
         "document_filename": "Welcome.ouz", "document_seo": "", "document_url": "", "document_author": "",
         "document_keywords": "", "document_type": "note", "document_owner": "demo@example.com",
         "document_filetype": ".htm", "document_styleguid": "",
         "dt_created": {"datetime": "20091205T14:03:09"}, "dt_modified": {"datetime": "20091205T14:03:09"},
         "dt_accessed": {"datetime": "20091205T14:03:09"}, "document_iconindex": 0, "document_protected": 0,
         "document_readcount": 3, "document_attachment_count": 1,
         "dt_info_modified": {"datetime": "20091205T14:03:09"}, "info_md5": "info-md5",
         "dt_data_modified": {"datetime": "20091205T14:03:09"}, "data_md5": "data-md5",
         "dt_param_modified": {"datetime": "20091205T14:03:09"}, "param_md5": "param-md5",
         "document_tags": ["t1", "t2"],
         "document_params": [{"param_name": "Calendar_Start", "param_value": "2009-12-05 14:03:09"}],
         "document_zip_data": {"zip": [["index.html", "<html><body>Welcome</body></html>"]]},
         "version": 1},
    ],
    "attachments": [
        {"attachment_guid": "a1", "attachment_document_guid": "d1", "attachment_name": "notes.txt",
         "attachment_url": "", "attachment_description": "",
         "dt_info_modified": {"datetime": "20091205T14:03:09"}, "info_md5": "a-info",
         "dt_data_modified": {"datetime": "20091205T14:03:09"}, "data_md5": "a-data",
         "attachment_zip_data": {"zip": [["notes.txt", "first entry"], ["other.txt", "second entry"]]},
         "version": 1},
    ],
}
